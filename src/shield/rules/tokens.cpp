// Access keys and tokens that announce themselves by a fixed prefix.

#include <algorithm>
#include <array>

#include "shield/rules/rules.hpp"

namespace zarn::shield::rules {
namespace {

constexpr std::string_view kAwsKeyPrefix = "AKIA";
constexpr size_t kAwsKeyBytes = 20;

struct TokenPrefix {
  std::string_view prefix;
  size_t min_run;  // bytes after the prefix
  size_t max_run;
};
// Classic personal, OAuth, server and refresh tokens, then fine-grained personal access tokens.
constexpr std::array<TokenPrefix, 5> kGithubPrefixes = {{
    {"ghp_", 36, 40},
    {"gho_", 36, 40},
    {"ghs_", 36, 40},
    {"ghr_", 36, 40},
    {"github_pat_", 22, 82},
}};

// The base64url form of `{"` and a letter, with which every token header begins.
constexpr std::string_view kJwtStart = "eyJ";
constexpr size_t kJwtMinBytes = 40;
constexpr size_t kJwtDots = 2;

bool is_key_body(std::string_view body) {
  for (char c : body)
    if (!is_upper(c) && !is_digit(c)) return false;
  return true;
}

bool is_token_byte(char c) {
  return is_alnum(c) || c == '_';
}
bool is_jwt_byte(char c) {
  return is_alnum(c) || c == '-' || c == '_' || c == '.';
}

size_t run_end(std::string_view s, size_t from, bool (*in_run)(char)) {
  while (from < s.size() && in_run(s[from])) ++from;
  return from;
}

}  // namespace

void find_aws_keys(std::string_view s, Findings& out) {
  for (size_t p = s.find(kAwsKeyPrefix); p != s.npos;) {
    size_t end = p + kAwsKeyBytes;
    bool key = end <= s.size() && right_boundary(s, end) &&
               is_key_body(s.substr(p + kAwsKeyPrefix.size(), end - p - kAwsKeyPrefix.size()));
    if (key) record(out, p, end, FindingKind::AwsKey);
    p = s.find(kAwsKeyPrefix, key ? end : p + kAwsKeyPrefix.size());
  }
}

void find_github_tokens(std::string_view s, Findings& out) {
  for (const TokenPrefix& t : kGithubPrefixes) {
    for (size_t p = s.find(t.prefix); p != s.npos;) {
      size_t end = run_end(s, p + t.prefix.size(), is_token_byte);
      size_t run = end - p - t.prefix.size();
      if (run >= t.min_run && run <= t.max_run) record(out, p, end, FindingKind::GithubToken);
      p = s.find(t.prefix, end);
    }
  }
}

void find_jwts(std::string_view s, Findings& out) {
  for (size_t p = s.find(kJwtStart); p != s.npos;) {
    size_t end = run_end(s, p, is_jwt_byte);
    std::string_view token = s.substr(p, end - p);
    if (token.size() >= kJwtMinBytes &&
        static_cast<size_t>(std::count(token.begin(), token.end(), '.')) == kJwtDots) {
      record(out, p, end, FindingKind::Jwt);
    }
    p = s.find(kJwtStart, std::max(end, p + kJwtStart.size()));
  }
}

}  // namespace zarn::shield::rules
