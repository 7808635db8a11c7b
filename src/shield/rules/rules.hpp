#pragma once
// The detector's rules, one function each, and the byte classes they share. Every rule anchors on ASCII bytes
// and appends its findings in text order. Internal to the shield; pure, so any thread may run them.

#include <string_view>
#include <vector>

#include "base/text.hpp"
#include "shield/finding.hpp"

namespace zarn::shield::rules {

using Findings = std::vector<RawFinding>;

void find_emails(std::string_view s, Findings& out);
void find_phones(std::string_view s, Findings& out);
void find_ibans(std::string_view s, Findings& out);
void find_cards(std::string_view s, Findings& out);
void find_fiscal_codes(std::string_view s, Findings& out);
void find_aws_keys(std::string_view s, Findings& out);
void find_github_tokens(std::string_view s, Findings& out);
void find_jwts(std::string_view s, Findings& out);
void find_private_keys(std::string_view s, Findings& out);
void find_url_credentials(std::string_view s, Findings& out);
void find_high_entropy(std::string_view s, Findings& out);
void find_public_ips(std::string_view s, Findings& out);

inline bool is_digit(char c) {
  return text::is_ascii_digit(static_cast<unsigned char>(c));
}
inline bool is_letter(char c) {
  return text::is_ascii_alpha(static_cast<unsigned char>(c));
}
inline bool is_alnum(char c) {
  return text::is_ascii_alnum(static_cast<unsigned char>(c));
}
inline bool is_upper(char c) {
  return c >= 'A' && c <= 'Z';
}
inline bool is_lower(char c) {
  return c >= 'a' && c <= 'z';
}
inline int digit_value(char c) {
  return c - '0';
}

// Bytes that continue a word, so that a finding may not start or end beside them.
inline bool is_word_byte(char c) {
  return is_alnum(c) || c == '_' || c == '@' || c == '+' || c == '-' || c == '.';
}
inline bool left_boundary(std::string_view s, size_t pos) {
  return pos == 0 || !is_word_byte(s[pos - 1]);
}
inline bool right_boundary(std::string_view s, size_t end) {
  return end >= s.size() || !is_word_byte(s[end]);
}

inline void record(Findings& out, size_t start, size_t end, FindingKind kind) {
  out.push_back(RawFinding{start, end - start, kind});
}

}  // namespace zarn::shield::rules
