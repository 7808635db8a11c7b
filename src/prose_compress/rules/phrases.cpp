#include "prose_compress/rules/phrases.hpp"

#include <optional>
#include <utility>

#include "base/text.hpp"

namespace zarn::prose_compress::rules {
namespace {

// In the order they apply. Patterns are lower-case ASCII words separated by single blanks.
constexpr std::pair<std::string_view, std::string_view> kPhraseRules[] = {
    {"in order to", "to"},
    {"make sure to", "ensure"},
    {"the reason is because", "because"},
    {"at this point in time", "now"},
    {"due to the fact that", "because"},
    {"a large number of", "many"},
    {"al fine di", "per"},
    {"assicurarsi di", "ensure"},
    {"afin de", "pour"},
    {"asegurarse de", "ensure"},
    {"para poder", "para"},
};

// Case-insensitive by Unicode simple folding: besides the other ASCII case, the Kelvin sign folds to "k"
// and the long s to "s".
bool same_letter(char32_t c, char pattern) {
  if (c < 0x80) return text::ascii_lower(static_cast<char>(c)) == pattern;
  return (pattern == 'k' && c == U'\u212A') || (pattern == 's' && c == U'\u017F');
}

bool word_char_before(std::string_view s, size_t pos) {
  if (pos == 0) return false;
  size_t start = text::floor_char_boundary(s, pos - 1);
  return text::is_word_char(text::decode(s, start));
}

bool word_char_at(std::string_view s, size_t pos) {
  return pos < s.size() && text::is_word_char(text::decode(s, pos));
}

// The end of a match of `pattern` starting at `pos`, with word boundaries at both ends.
std::optional<size_t> match_at(std::string_view s, size_t pos, std::string_view pattern) {
  if (word_char_before(s, pos)) return std::nullopt;
  for (char p : pattern) {
    if (pos == s.size()) return std::nullopt;
    char32_t c = text::decode(s, pos);
    if (p == ' ' ? c != U' ' : !same_letter(c, p)) return std::nullopt;
  }
  if (word_char_at(s, pos)) return std::nullopt;
  return pos;
}

// Empty when nothing matched, so that the common case copies nothing.
std::optional<std::string> replace_matches(std::string_view s, std::string_view pattern,
                                           std::string_view replacement) {
  const char first = pattern[0];
  const char first_upper = text::ascii_upper(first);
  std::optional<std::string> out;
  size_t copied = 0;
  for (size_t pos = 0; pos < s.size();) {
    std::optional<size_t> end;
    if (s[pos] == first || s[pos] == first_upper) end = match_at(s, pos, pattern);
    if (!end) {
      ++pos;
      continue;
    }
    if (!out) out.emplace();
    out->append(s.substr(copied, pos - copied)).append(replacement);
    copied = pos = *end;
  }
  if (out) out->append(s.substr(copied));
  return out;
}

}  // namespace

std::string shorten_phrases(std::string_view text) {
  std::string current(text);
  for (const auto& [pattern, replacement] : kPhraseRules)
    if (auto replaced = replace_matches(current, pattern, replacement)) current = std::move(*replaced);
  return current;
}

}  // namespace zarn::prose_compress::rules
