#pragma once
// What the secret and personal-data detector reports: the kind of each finding, its byte range, and the mask
// under which a finding's text is shown. Plain values and constant tables; any thread may use them.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zarn::shield {

// The numbers are stable: reports and stored findings use them.
enum class FindingKind : uint8_t {
  Email = 0,
  Phone = 1,
  Iban = 2,
  CreditCard = 3,
  CodiceFiscale = 4,
  AwsKey = 5,
  GithubToken = 6,
  Jwt = 7,
  PrivateKey = 8,
  UrlCredentials = 9,
  HighEntropySecret = 10,
  PublicIp = 11,
  // A value written after a sensitive key name ("password: ..."): found by the key-name rule
  // (`find_key_values`), not by the detector.
  SensitiveValue = 12,
};

struct FindingKindInfo {
  FindingKind kind;
  std::string_view name;        // as serialised in findings
  std::string_view report_key;  // as counted in reports
};

inline constexpr std::array<FindingKindInfo, 13> kFindingKinds = {{
    {FindingKind::Email, "Email", "email"},
    {FindingKind::Phone, "Phone", "phone"},
    {FindingKind::Iban, "Iban", "iban"},
    {FindingKind::CreditCard, "CreditCard", "credit-card"},
    {FindingKind::CodiceFiscale, "CodiceFiscale", "codice-fiscale"},
    {FindingKind::AwsKey, "AwsKey", "aws-key"},
    {FindingKind::GithubToken, "GithubToken", "github-token"},
    {FindingKind::Jwt, "Jwt", "jwt"},
    {FindingKind::PrivateKey, "PrivateKey", "private-key"},
    {FindingKind::UrlCredentials, "UrlCredentials", "url-credentials"},
    {FindingKind::HighEntropySecret, "HighEntropySecret", "high-entropy-secret"},
    {FindingKind::PublicIp, "PublicIp", "public-ip"},
    {FindingKind::SensitiveValue, "SensitiveValue", "sensitive-value"},
}};

static_assert(
    [] {
      for (size_t i = 0; i < kFindingKinds.size(); ++i)
        if (static_cast<size_t>(kFindingKinds[i].kind) != i) return false;
      return true;
    }(),
    "kFindingKinds is indexed by kind");

constexpr const FindingKindInfo& kind_info(FindingKind kind) {
  return kFindingKinds[static_cast<size_t>(kind)];
}

// Secrets are masked wherever text is stored or shown; the other kinds are personal data, only reported.
constexpr bool is_secret(FindingKind kind) {
  return (kind >= FindingKind::AwsKey && kind <= FindingKind::HighEntropySecret) ||
         kind == FindingKind::SensitiveValue;
}

// One hit of one rule: `len` bytes from `start`. Both ends fall on character boundaries.
struct RawFinding {
  size_t start = 0;
  size_t len = 0;
  FindingKind kind = FindingKind::Email;

  size_t end() const { return start + len; }
  bool operator==(const RawFinding&) const = default;
};

// The text as it may be shown, counted in characters: more than 6 keep their first 3 and last 2 around
// "***"; 6 or fewer become one "*" each.
std::string mask_text(std::string_view text);

}  // namespace zarn::shield
