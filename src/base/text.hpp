#pragma once
// Unicode text as UTF-8 bytes. Lengths are bytes unless characters are named; cuts land on character
// boundaries. Character classes follow the Unicode properties (ICU behind an ASCII fast path), never the C
// locale, so results do not depend on the machine.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::text {

inline constexpr char32_t kReplacement = U'\uFFFD';

// Decodes the character at `pos` and moves `pos` past it. An invalid sequence yields U+FFFD and moves by the
// longest invalid prefix (at least one byte), as lossy decoders do.
char32_t decode(std::string_view s, size_t& pos);
void append_utf8(std::string& out, char32_t c);
std::vector<char32_t> to_chars(std::string_view s);
std::string from_chars(const std::u32string& chars);

bool is_valid_utf8(std::string_view s);
// Invalid sequences replaced by U+FFFD.
std::string to_valid_utf8(std::string_view s);
size_t char_count(std::string_view s);
inline bool is_char_boundary(std::string_view s, size_t i) {
  return i == 0 || i >= s.size() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80;
}
// The largest boundary at or before `i`.
size_t floor_char_boundary(std::string_view s, size_t i);
// The smallest boundary at or after `i`.
size_t ceil_char_boundary(std::string_view s, size_t i);
// At most `max_bytes`, cut on a boundary.
std::string_view truncate_bytes(std::string_view s, size_t max_bytes);
// At most `max_chars` characters.
std::string_view truncate_chars(std::string_view s, size_t max_chars);

bool is_alphabetic(char32_t c);
bool is_numeric(char32_t c);  // Nd, Nl, No
bool is_alphanumeric(char32_t c);
bool is_whitespace(char32_t c);  // the White_Space property
bool is_uppercase(char32_t c);
bool is_lowercase(char32_t c);
bool is_decimal_digit(char32_t c);  // Nd, the `\d` of patterns
// The `\w` of patterns: Alphabetic, marks, Nd, connector punctuation and the joiners.
bool is_word_char(char32_t c);
// '_' or alphanumeric: a character of a name as people type one in a question or search for it in a line.
bool is_name_char(char32_t c);
inline bool is_ascii_digit(char32_t c) {
  return c >= '0' && c <= '9';
}
inline bool is_ascii_alpha(char32_t c) {
  return (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}
inline bool is_ascii_alnum(char32_t c) {
  return is_ascii_digit(c) || is_ascii_alpha(c);
}
inline bool is_ascii_whitespace(char32_t c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
inline char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}
inline char ascii_upper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// Full Unicode case mapping (one character may become several).
std::string to_lower(std::string_view s);
std::string to_upper(std::string_view s);
std::string ascii_to_lower(std::string_view s);
bool equals_ignore_ascii_case(std::string_view a, std::string_view b);
bool starts_with_ignore_ascii_case(std::string_view s, std::string_view prefix);
bool ends_with_ignore_ascii_case(std::string_view s, std::string_view suffix);

// Unicode white space at either end removed.
std::string_view trim(std::string_view s);
std::string_view trim_start(std::string_view s);
std::string_view trim_end(std::string_view s);
// Pieces between separators, empty pieces kept.
std::vector<std::string_view> split(std::string_view s, char separator);
// Runs of Unicode white space separate; no empty pieces.
std::vector<std::string_view> split_whitespace(std::string_view s);
// Those pieces joined by single blanks: no white space at the ends, every run of it one blank.
std::string collapse_whitespace(std::string_view s);
std::string join(const std::vector<std::string>& parts, std::string_view separator);
std::string replace_all(std::string_view s, std::string_view from, std::string_view to);
// The text in double quotes on one line: backslash, quote, line feed, carriage return and tab escaped as
// \\, \", \n, \r and \t, any other control character as \u{hex}.
std::string escaped_quoted(std::string_view s);

// An unsigned decimal number of 64 bits, with at most one leading "+" and nothing else but digits; none
// for anything else (empty text, blanks, a sign alone, "-", an overflow).
std::optional<uint64_t> parse_unsigned_decimal(std::string_view s);

}  // namespace zarn::text
