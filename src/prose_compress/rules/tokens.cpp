#include "prose_compress/rules/tokens.hpp"

#include <algorithm>
#include <array>

#include "base/text.hpp"
#include "prose_compress/scan.hpp"

namespace zarn::prose_compress::rules {
namespace {

constexpr std::array<std::string_view, 5> kUrlDomains = {"com", "io", "dev", "org", "net"};

bool is_ident_char(char c) {
  return text::is_ascii_alnum(static_cast<unsigned char>(c)) || c == '_';
}
bool is_ident_start(char c) {
  return text::is_ascii_alpha(static_cast<unsigned char>(c)) || c == '_';
}
bool is_upper(char c) {
  return c >= 'A' && c <= 'Z';
}
bool is_lower_or_digit(char c) {
  return (c >= 'a' && c <= 'z') || text::is_ascii_digit(static_cast<unsigned char>(c));
}

template <typename Pred>
size_t span_of(std::string_view s, size_t pos, Pred pred) {
  while (pos < s.size() && pred(s[pos])) ++pos;
  return pos;
}

// An identifier start and identifier characters, then `separator`, then one or more characters of
// identifiers or `separator` up to the end: a::b::c, a.b.c.
bool is_qualified(std::string_view s, std::string_view separator) {
  if (s.empty() || !is_ident_start(s[0])) return false;
  size_t sep = span_of(s, 1, is_ident_char);
  if (s.substr(sep, separator.size()) != separator || sep + separator.size() == s.size()) return false;
  return std::ranges::all_of(s.substr(sep + separator.size()),
                             [&](char c) { return is_ident_char(c) || c == separator[0]; });
}

bool has_inner_underscore(std::string_view s) {
  return s.size() >= 3 && std::ranges::all_of(s, is_ident_char) &&
         s.substr(1, s.size() - 2).find('_') != s.npos;
}

// A capital, lower-case letters or digits, a second capital, then letters or digits.
bool is_camel_case(std::string_view s) {
  if (s.empty() || !is_upper(s[0])) return false;
  size_t second = span_of(s, 1, is_lower_or_digit);
  return second > 1 && second < s.size() && is_upper(s[second]) &&
         std::ranges::all_of(s.substr(second + 1),
                             [](char c) { return text::is_ascii_alnum(static_cast<unsigned char>(c)); });
}

bool is_word_or_hyphen(char32_t c) {
  return c == '-' || text::is_word_char(c);
}

}  // namespace

bool is_symbol_token(std::string_view word) {
  return is_qualified(word, "::") || has_inner_underscore(word) || is_camel_case(word) ||
         (word.size() >= 2 && std::ranges::all_of(word, is_upper)) || is_qualified(word, ".");
}

bool is_url_token(std::string_view word) {
  if (word.starts_with("http://") || word.starts_with("https://") || word.starts_with("www.")) return true;
  size_t dot = span_chars(word, 0, is_word_or_hyphen);
  if (dot == 0 || dot == word.size() || word[dot] != '.') return false;
  std::string_view rest = word.substr(dot + 1);
  return std::ranges::any_of(kUrlDomains, [&](std::string_view domain) {
    return rest.starts_with(domain) && (rest.size() == domain.size() || rest[domain.size()] == '/');
  });
}

bool is_path_token(std::string_view word) {
  if (word.starts_with("./") || word.starts_with("../") || word.starts_with("/")) return true;
  for (size_t slash = word.find('/'); slash != word.npos; slash = word.find('/', slash + 1)) {
    size_t next = slash + 1;
    if (next < word.size() && is_word_or_hyphen(text::decode(word, next))) return true;
  }
  return false;
}

bool is_number_token(std::string_view word) {
  if (word.size() >= 2 && word[0] == 'v') {
    size_t pos = 1;
    if (text::is_decimal_digit(text::decode(word, pos))) return true;
  }
  size_t pos = word.starts_with('-') ? 1 : 0;
  size_t digits_end = span_chars(word, pos, text::is_decimal_digit);
  if (digits_end == pos) return false;
  pos = digits_end;
  if (pos < word.size() && word[pos] == '.') {
    size_t fraction_end = span_chars(word, pos + 1, text::is_decimal_digit);
    if (fraction_end > pos + 1) pos = fraction_end;
  }
  if (pos < word.size() && word[pos] == '%') ++pos;
  return pos == word.size();
}

}  // namespace zarn::prose_compress::rules
