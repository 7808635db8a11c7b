// Private-key blocks, and the one-piece texts that look like a generated secret.

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "shield/rules/rules.hpp"

namespace zarn::shield::rules {
namespace {

constexpr std::string_view kPemBegin = "-----BEGIN";
constexpr std::string_view kPrivateKeyLabel = "PRIVATE KEY-----";
constexpr std::string_view kPemEndWord = "END ";
// From the END word to past the end of the longest label line.
constexpr size_t kPemEndReach = 40;

constexpr std::string_view kQuotes = "\"'`";
constexpr size_t kMinSecretBytes = 24;
constexpr size_t kMaxSecretBytes = 512;
constexpr size_t kAllHexBelowBytes = 64;  // shorter all-hex texts are hashes, not secrets
constexpr std::string_view kNotInSecrets = " /\\{}$%";
constexpr float kMinEntropyBits = 4.0f;

float entropy_bits(std::string_view s) {
  std::array<size_t, 256> counts{};
  for (char c : s) ++counts[static_cast<unsigned char>(c)];
  float bits = 0.0f;
  const float length = static_cast<float>(s.size());
  for (size_t count : counts) {
    if (count == 0) continue;
    float p = static_cast<float>(count) / length;
    bits -= p * std::log2(p);
  }
  return bits;
}

bool is_hex(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_identifier(std::string_view s) {
  if (s.empty() || is_digit(s.front())) return false;
  return std::all_of(s.begin(), s.end(),
                     [](char c) { return is_upper(c) || is_lower(c) || is_digit(c) || c == '_'; });
}

// Module paths and test ids ("django.contrib.auth.hashers.PBKDF2PasswordHasher"): identifiers joined by
// dots, the first a lower-case package. A token in dotted pieces has mixed-case ones (a JWT's header
// begins "eyJ").
bool is_dotted_path(std::string_view s) {
  const std::vector<std::string_view> pieces = text::split(s, '.');
  if (pieces.size() < 2 || !std::all_of(pieces.begin(), pieces.end(), is_identifier)) return false;
  return std::none_of(pieces.front().begin(), pieces.front().end(), is_upper);
}

// An alphabet written out: in order with gaps ("23456789ABCDEFGHJKLMN..."), or a few runs of neighbouring
// characters ("abc...zABC...Z0123456789").
constexpr size_t kMaxAlphabetRuns = 4;

bool is_alphabet(std::string_view s) {
  if (std::adjacent_find(s.begin(), s.end(), [](char a, char b) { return a >= b; }) == s.end()) return true;
  size_t runs = 1;
  for (size_t i = 1; i < s.size(); ++i) runs += s[i] != s[i - 1] + 1;
  return runs <= kMaxAlphabetRuns;
}

// A digest that names its algorithm, as integrity attributes and lock files write them.
constexpr std::string_view kDigestPrefixes[] = {"sha256-", "sha384-", "sha512-",
                                                "sha1:",   "sha256:", "sha512:"};

bool is_named_digest(std::string_view s) {
  return std::any_of(std::begin(kDigestPrefixes), std::end(kDigestPrefixes),
                     [&](std::string_view prefix) { return s.starts_with(prefix); });
}

// Shapes that are high in entropy but no secret: names, alphabets and digests.
bool is_known_shape(std::string_view s) {
  return is_dotted_path(s) || is_alphabet(s) || is_named_digest(s);
}

bool looks_generated(std::string_view s) {
  if (s.size() < kMinSecretBytes || s.size() > kMaxSecretBytes) return false;
  if (s.find_first_of(kNotInSecrets) != s.npos) return false;
  bool upper = false, lower = false, digit = false, all_hex = true;
  for (char c : s) {
    upper = upper || is_upper(c);
    lower = lower || is_lower(c);
    digit = digit || is_digit(c);
    all_hex = all_hex && is_hex(c);
  }
  if (!upper || !lower || !digit) return false;
  if (all_hex && s.size() < kAllHexBelowBytes) return false;
  return entropy_bits(s) >= kMinEntropyBits && !is_known_shape(s);
}

}  // namespace

// Every block from a BEGIN line on counts while a private-key label follows somewhere, so a certificate
// before a key is reported with it, and each later key block is reported on its own.
void find_private_keys(std::string_view s, Findings& out) {
  size_t last_label = s.rfind(kPrivateKeyLabel);
  if (last_label == s.npos) return;
  for (size_t begin = s.find(kPemBegin); begin != s.npos && begin <= last_label;) {
    size_t end_word = s.find(kPemEndWord, begin + kPemBegin.size());
    if (end_word == s.npos) {
      record(out, begin, s.size(), FindingKind::PrivateKey);
      return;
    }
    size_t end = text::ceil_char_boundary(s, std::min(s.size(), end_word + kPemEndReach));
    record(out, begin, end, FindingKind::PrivateKey);
    // The next block may begin within the reach of this one's END line.
    begin = s.find(kPemBegin, end_word + kPemEndWord.size());
  }
}

void find_high_entropy(std::string_view s, Findings& out) {
  size_t start = s.find_first_not_of(kQuotes);
  if (start == s.npos) return;
  size_t end = s.find_last_not_of(kQuotes) + 1;
  if (looks_generated(s.substr(start, end - start))) record(out, start, end, FindingKind::HighEntropySecret);
}

}  // namespace zarn::shield::rules
