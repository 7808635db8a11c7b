#include "indexer/call_resolver/text_scan.hpp"

#include "base/text.hpp"

namespace zarn::indexer::call_resolver {

size_t find_whole_word(std::string_view text, std::string_view word, size_t from) {
  if (word.empty()) return std::string_view::npos;
  for (size_t at = text.find(word, from); at != std::string_view::npos; at = text.find(word, at)) {
    const size_t end = at + word.size();
    const bool clear_before = at == 0 || !is_ascii_word_byte(text[at - 1]);
    const bool clear_after = end >= text.size() || !is_ascii_word_byte(text[end]);
    if (clear_before && clear_after) return at;
    // Resume one character after the rejected occurrence's first character.
    size_t next = at;
    text::decode(text, next);
    at = next;
  }
  return std::string_view::npos;
}

size_t skip_whitespace(std::string_view text, size_t pos) {
  while (pos < text.size()) {
    size_t next = pos;
    if (!text::is_whitespace(text::decode(text, next))) break;
    pos = next;
  }
  return pos;
}

bool is_identifier_char(char32_t c) {
  if (c < 0x80) return text::is_ascii_alnum(c) || c == '_' || c == '.';
  return text::is_alphabetic(c) || text::is_numeric(c);
}

std::string_view leading_identifier(std::string_view text) {
  size_t end = 0;
  while (end < text.size()) {
    size_t next = end;
    if (!is_identifier_char(text::decode(text, next))) break;
    end = next;
  }
  return text.substr(0, end);
}

std::string_view trailing_identifier(std::string_view text) {
  size_t start = text.size();
  while (start > 0) {
    size_t begin = start - 1;
    while (begin > 0 && !text::is_char_boundary(text, begin)) --begin;
    size_t next = begin;
    if (!is_identifier_char(text::decode(text, next))) break;
    start = begin;
  }
  return text.substr(start);
}

std::optional<size_t> skip_balanced(std::string_view text, size_t pos, char open, char close) {
  size_t depth = 0;
  for (size_t i = pos; i < text.size(); ++i) {
    if (text[i] == open) {
      ++depth;
    } else if (text[i] == close && depth > 0 && --depth == 0) {
      return i + 1;
    }
  }
  return std::nullopt;
}

std::optional<size_t> find_closing_paren(std::string_view text, size_t open) {
  const std::string_view window = text::truncate_bytes(text.substr(open), kParenWindowBytes);
  const auto past = skip_balanced(window, 0, '(', ')');
  if (!past) return std::nullopt;
  return open + *past - 1;
}

}  // namespace zarn::indexer::call_resolver
