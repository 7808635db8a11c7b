#include "shield/detect.hpp"

#include <array>

#include "shield/rules/rules.hpp"

namespace zarn::shield {
namespace {

using Rule = void (*)(std::string_view, rules::Findings&);

// In the order of `FindingKind`; the high-entropy rule is the one that callers may leave out.
constexpr std::array<Rule, 12> kRules = {
    rules::find_emails,       rules::find_phones,          rules::find_ibans,         rules::find_cards,
    rules::find_fiscal_codes, rules::find_aws_keys,        rules::find_github_tokens, rules::find_jwts,
    rules::find_private_keys, rules::find_url_credentials, rules::find_high_entropy,  rules::find_public_ips,
};

}  // namespace

std::vector<RawFinding> detect_secrets(std::string_view text, bool skip_entropy) {
  std::vector<RawFinding> found;
  for (Rule rule : kRules) {
    if (skip_entropy && rule == rules::find_high_entropy) continue;
    rule(text, found);
  }
  return found;
}

}  // namespace zarn::shield
