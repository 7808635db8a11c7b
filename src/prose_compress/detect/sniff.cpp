#include "prose_compress/detect/sniff.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <utility>

#include "base/text.hpp"
#include "prose_compress/scan.hpp"

namespace zarn::prose_compress::detect {
namespace {

constexpr size_t kKeyValueLines = 30;
constexpr float kKeyValueShare = 0.6f;
constexpr size_t kCodeLines = 50;
constexpr float kCodeShare = 0.4f;

constexpr std::array<std::string_view, 10> kCodeOpenings = {
    "import ", "require(",  "const ",          "let ",   "var ", "def ",
    "class ",  "function ", "async function ", "export "};
// Statements that open with a keyword and a bracket, white space allowed between them.
constexpr std::array<std::pair<std::string_view, char>, 5> kControlStatements = {
    {{"if", '('}, {"for", '('}, {"while", '('}, {"switch", '('}, {"try", '{'}}};

bool is_space(char32_t c) {
  return text::is_whitespace(c);
}
bool is_word(char32_t c) {
  return text::is_word_char(c);
}
bool is_word_or_space(char32_t c) {
  return text::is_word_char(c) || text::is_whitespace(c);
}

// The first `limit` lines, trimmed, blank ones left out.
template <typename F>
void for_each_filled_line(std::string_view content, size_t limit, F&& f) {
  for (size_t taken = 0; taken < limit && !content.empty(); ++taken) {
    const size_t newline = content.find('\n');
    const std::string_view line = text::trim(content.substr(0, newline));
    if (!line.empty()) f(line);
    content.remove_prefix(newline == content.npos ? content.size() : newline + 1);
  }
}

// A word character, then word characters or blanks, then ":" and white space.
bool is_key_value(std::string_view line) {
  const size_t first = span_chars(line, 0, is_word);
  if (first == 0) return false;
  const size_t colon = span_chars(line, first, is_word_or_space);
  if (colon >= line.size() || line[colon] != ':') return false;
  size_t after = colon + 1;
  return after < line.size() && is_space(text::decode(line, after));
}

bool is_key_value_line(std::string_view line) {
  return line.starts_with("---") || is_key_value(line) ||
         (line.starts_with("- ") && line.find(':') != line.npos);
}

bool is_control_statement(std::string_view line) {
  return std::ranges::any_of(kControlStatements, [&](const auto& statement) {
    const auto& [keyword, bracket] = statement;
    if (!line.starts_with(keyword)) return false;
    const size_t at = span_chars(line, keyword.size(), is_space);
    return at < line.size() && line[at] == bracket;
  });
}

// "name" : ...
bool is_quoted_key(std::string_view line) {
  if (!line.starts_with('"')) return false;
  const size_t close = line.find('"', 1);
  if (close == line.npos || close == 1) return false;
  const size_t colon = span_chars(line, close + 1, is_space);
  return colon < line.size() && line[colon] == ':';
}

// name = followed by an opening bracket or quote.
bool is_literal_assignment(std::string_view line) {
  const size_t name_end = span_chars(line, 0, is_word);
  if (name_end == 0) return false;
  const size_t equals = span_chars(line, name_end, is_space);
  if (equals >= line.size() || line[equals] != '=') return false;
  const size_t value = span_chars(line, equals + 1, is_space);
  return value < line.size() && std::string_view("{[(\"'").find(line[value]) != std::string_view::npos;
}

bool is_from_import(std::string_view line) {
  // "from ", at least one character, then " import ".
  return line.starts_with("from ") && line.size() > 5 && line.find(" import ", 6) != line.npos;
}

bool is_decorator(std::string_view line) {
  size_t next = 1;
  return line.starts_with('@') && line.size() > 1 && is_word(text::decode(line, next));
}

bool float_share_above(size_t part, size_t whole, float share) {
  return static_cast<float>(part) / static_cast<float>(whole) > share;
}

}  // namespace

bool is_code_line(std::string_view line) {
  return std::ranges::any_of(kCodeOpenings,
                             [&](std::string_view opening) { return line.starts_with(opening); }) ||
         is_from_import(line) || is_control_statement(line) || line.find_first_not_of("}]);") == line.npos ||
         is_decorator(line) || is_quoted_key(line) || is_literal_assignment(line);
}

bool looks_like_key_values(std::string_view content) {
  size_t filled = 0, matching = 0;
  for_each_filled_line(content, kKeyValueLines, [&](std::string_view line) {
    ++filled;
    matching += is_key_value_line(line);
  });
  return filled > 0 && float_share_above(matching, filled, kKeyValueShare);
}

std::optional<bool> looks_like_code(std::string_view content) {
  size_t filled = 0, matching = 0;
  for_each_filled_line(content, kCodeLines, [&](std::string_view line) {
    ++filled;
    matching += is_code_line(line);
  });
  if (filled == 0) return std::nullopt;
  return float_share_above(matching, filled, kCodeShare);
}

}  // namespace zarn::prose_compress::detect
