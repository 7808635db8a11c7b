// E-mail addresses, telephone numbers and credentials written into URLs.

#include <array>
#include <string>

#include "shield/rules/rules.hpp"

namespace zarn::shield::rules {
namespace {

// Addresses that documentation and tests use in place of real ones.
constexpr std::array<std::string_view, 7> kPlaceholderDomains = {
    "example.com", "example.org", "example.net", "localhost", "domain.com", "company.com", "email.com"};
constexpr std::array<std::string_view, 4> kReservedTopLevel = {".example", ".invalid", ".test", ".localhost"};
constexpr std::array<std::string_view, 2> kNoReplyLocalParts = {"no-reply", "noreply"};
constexpr size_t kMinTopLevelBytes = 2;

constexpr size_t kMinPhoneDigits = 9;
constexpr size_t kMaxPhoneDigits = 15;

constexpr std::string_view kSchemeEnd = "://";
constexpr size_t kMaxUrlPartBytes = 63;
constexpr size_t kMaxCredentialsBytes = 2 * kMaxUrlPartBytes + 2;

bool is_local_byte(char c) {
  return is_alnum(c) || c == '.' || c == '_' || c == '+' || c == '-';
}
bool is_domain_byte(char c) {
  return is_alnum(c) || c == '-' || c == '.';
}

bool is_placeholder(std::string_view domain) {
  std::string lower = text::ascii_to_lower(domain);
  for (std::string_view d : kPlaceholderDomains)
    if (lower == d) return true;
  for (std::string_view tld : kReservedTopLevel)
    if (lower.ends_with(tld)) return true;
  return false;
}

bool is_address(std::string_view local, std::string_view domain) {
  size_t dot = domain.rfind('.');
  if (local.empty() || dot == domain.npos) return false;
  std::string_view top = domain.substr(dot + 1);
  if (top.size() < kMinTopLevelBytes) return false;
  for (char c : top)
    if (!is_letter(c)) return false;
  if (is_placeholder(domain)) return false;
  for (std::string_view no_reply : kNoReplyLocalParts)
    if (text::equals_ignore_ascii_case(local, no_reply)) return false;
  return true;
}

bool is_phone_run_byte(char c) {
  return is_digit(c) || c == ' ' || c == '(' || c == ')' || c == '-';
}

// Fictional, repeated and counted-up digits are not somebody's number.
bool is_phone_number(std::string_view digits) {
  if (digits.size() < kMinPhoneDigits || digits.size() > kMaxPhoneDigits) return false;
  if (digits.front() == '1' && digits.find("555") != digits.npos) return false;
  bool all_equal = true;
  bool counting_up = true;
  for (size_t i = 1; i < digits.size(); ++i) {
    all_equal = all_equal && digits[i] == digits[0];
    counting_up = counting_up && (digit_value(digits[i]) - digit_value(digits[i - 1]) + 10) % 10 == 1;
  }
  return !all_equal && !counting_up;
}

bool is_url_user(std::string_view user) {
  if (user.empty() || user.size() > kMaxUrlPartBytes) return false;
  for (char c : user)
    if (!is_alnum(c) && c != '.' && c != '_' && c != '%' && c != '-') return false;
  return true;
}

// Variable references, placeholders and paths are not passwords.
bool is_url_password(std::string_view password) {
  return !password.empty() && password.size() <= kMaxUrlPartBytes &&
         password.find_first_of("$</") == password.npos && password.find("PASS") == password.npos;
}

}  // namespace

void find_emails(std::string_view s, Findings& out) {
  for (size_t at = s.find('@'); at != s.npos;) {
    size_t start = at;
    while (start > 0 && is_local_byte(s[start - 1])) --start;
    size_t end = at + 1;
    while (end < s.size() && is_domain_byte(s[end])) ++end;
    if (is_address(s.substr(start, at - start), s.substr(at + 1, end - at - 1))) {
      record(out, start, end, FindingKind::Email);
      at = s.find('@', end);
    } else {
      at = s.find('@', at + 1);
    }
  }
}

void find_phones(std::string_view s, Findings& out) {
  for (size_t plus = s.find('+'); plus != s.npos && plus + 1 < s.size();) {
    std::string digits;
    size_t end = plus + 1;
    for (; end < s.size() && is_phone_run_byte(s[end]); ++end) {
      if (is_digit(s[end])) digits += s[end];
    }
    if (is_phone_number(digits)) record(out, plus, end, FindingKind::Phone);
    plus = s.find('+', end);
  }
}

void find_url_credentials(std::string_view s, Findings& out) {
  for (size_t scheme = s.find(kSchemeEnd); scheme != s.npos; scheme = s.find(kSchemeEnd, scheme + 1)) {
    const size_t rest = scheme + kSchemeEnd.size();
    // The user, the colon, the password and the "@" fit here, or the URL holds no credentials.
    const std::string_view window = s.substr(rest, kMaxCredentialsBytes);
    const size_t at = window.find('@');
    if (at == window.npos) continue;
    const size_t colon = window.find(':');
    if (colon > at) continue;
    if (is_url_user(window.substr(0, colon)) && is_url_password(window.substr(colon + 1, at - colon - 1))) {
      record(out, rest, rest + at, FindingKind::UrlCredentials);
    }
  }
}

}  // namespace zarn::shield::rules
