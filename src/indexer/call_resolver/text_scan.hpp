#pragma once
// Scanning helpers of the call resolver's text routines: whole-word search, white space and identifier runs
// by Unicode property, and balanced groups. Offsets are bytes on character boundaries. Pure: any thread.

#include <cstddef>
#include <optional>
#include <string_view>

namespace zarn::indexer::call_resolver {

inline bool is_ascii_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The first occurrence of `word` at or after `from` whose neighbouring bytes are no ASCII letter, digit or
// "_"; npos when there is none.
size_t find_whole_word(std::string_view text, std::string_view word, size_t from = 0);

// The offset of the first character at or after `pos` that is not Unicode white space.
size_t skip_whitespace(std::string_view text, size_t pos);

// An ASCII letter or digit, "_", ".", or a non-ASCII alphabetic or numeric character.
bool is_identifier_char(char32_t c);
// The run of identifier characters at the start, and at the end, of the text.
std::string_view leading_identifier(std::string_view text);
std::string_view trailing_identifier(std::string_view text);

// Just past the group that opens with `open` at `pos`, counting only that bracket kind; none when the text
// ends first.
std::optional<size_t> skip_balanced(std::string_view text, size_t pos, char open, char close);

// Parenthesis scans look this far from their "(" at most.
inline constexpr size_t kParenWindowBytes = 4000;

// The ")" that closes the "(" at `open`, sought within the window.
std::optional<size_t> find_closing_paren(std::string_view text, size_t open);

}  // namespace zarn::indexer::call_resolver
