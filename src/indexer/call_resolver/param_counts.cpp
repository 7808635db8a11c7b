// Parameter and argument counts, and the declaration line, read from a callable's own text.

#include <algorithm>
#include <array>

#include "base/text.hpp"
#include "indexer/call_resolver/call_text.hpp"
#include "indexer/call_resolver/text_scan.hpp"

namespace zarn::indexer::call_resolver {
namespace {

constexpr size_t kDeclarationLines = 8;

// Parameter texts holding any of these have no fixed count: defaults, rest and variadic parameters, named
// or destructured groups, C# and Kotlin variadics.
constexpr std::array<std::string_view, 5> kVariableMarkers{"=", "...", "{", "params ", "vararg "};

// Languages in which "*" marks a pointer rather than a rest parameter.
constexpr std::array<std::string_view, 7> kPointerLanguages{"c",    "go",   "cpp",   "zig",
                                                            "rust", "objc", "csharp"};
// Languages in which "?" after a type makes it nullable rather than the parameter optional.
constexpr std::array<std::string_view, 2> kNullableMarkLanguages{"swift", "kotlin"};

template <size_t N>
bool is_one_of(std::string_view value, const std::array<std::string_view, N>& list) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

bool is_open_bracket(char c) {
  return c == '(' || c == '[' || c == '{';
}

// A declaration of `name` in the line: whole word, generic list skipped, then "(", with no "." before it.
std::optional<size_t> declaration_in_line(std::string_view name, std::string_view line) {
  for (size_t at = find_whole_word(line, name); at != std::string_view::npos;
       at = find_whole_word(line, name, at + 1)) {
    size_t pos = skip_whitespace(line, at + name.size());
    if (pos < line.size() && line[pos] == '<') {
      const auto past = skip_balanced(line, pos, '<', '>');
      if (!past) continue;
      pos = skip_whitespace(line, *past);
    }
    if (pos >= line.size() || line[pos] != '(') continue;
    const std::string_view before = text::trim_end(line.substr(0, at));
    if (!before.empty() && before.back() == '.') continue;
    return at;
  }
  return std::nullopt;
}

// The trimmed text strictly between the "(" at `open` and its ")"; none without a ")" in the window.
std::optional<std::string_view> parenthesised(std::string_view text, size_t open) {
  const auto close = find_closing_paren(text, open);
  if (!close) return std::nullopt;
  return text::trim(text.substr(open + 1, *close - open - 1));
}

// "?" right after a word character, outside brackets: an optional parameter unless it marks a nullable type.
bool optional_marker_at(std::string_view text, size_t after, std::string_view language) {
  const size_t pos = skip_whitespace(text, after);
  if (pos >= text.size() || text[pos] == ')' || text[pos] == ',')
    return !is_one_of(language, kNullableMarkLanguages);
  return text[pos] == ':';
}

}  // namespace

std::optional<Declaration> find_declaration_paren(std::string_view name, std::string_view text) {
  size_t line_start = 0;
  for (size_t taken = 0; taken < kDeclarationLines && line_start < text.size(); ++taken) {
    const size_t feed = text.find('\n', line_start);
    const size_t line_end = feed == std::string_view::npos ? text.size() : feed + 1;
    const std::string_view line = text.substr(line_start, line_end - line_start);
    if (const auto at = declaration_in_line(name, line)) return Declaration{line_start, *at, line};
    const std::string_view trimmed = text::trim_end(line);
    if (trimmed.find('{') != std::string_view::npos || trimmed.find("=>") != std::string_view::npos ||
        trimmed.ends_with(':')) {
      return std::nullopt;
    }
    line_start = line_end;
  }
  return std::nullopt;
}

std::optional<uint32_t> declared_param_count(std::string_view name, std::string_view text,
                                             std::string_view language) {
  const auto declaration = find_declaration_paren(name, text);
  if (!declaration) return std::nullopt;
  const size_t open = text.find('(', declaration->line_start + declaration->name_offset + name.size());
  if (open == std::string_view::npos) return std::nullopt;
  const auto params = parenthesised(text, open);
  if (!params) return std::nullopt;
  if (params->empty()) return 0;
  for (std::string_view marker : kVariableMarkers) {
    if (params->find(marker) != std::string_view::npos) return std::nullopt;
  }
  if (has_variable_params(*params, language)) return std::nullopt;
  return static_cast<uint32_t>(count_top_level_commas(*params) + 1);
}

size_t count_top_level_commas(std::string_view text) {
  size_t depth = 0;
  size_t commas = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 0) {
      if (is_open_bracket(c)) depth = 1;
      commas += c == ',';
    } else if (is_open_bracket(c)) {
      ++depth;
    } else if (c == ')' || c == ']' || c == '}' || c == '>') {
      if (depth > 0) --depth;
    } else if (c == ',') {
      commas += depth == 0;
    } else if (c == '<') {
      const bool after_word = is_ascii_word_byte(text[i - 1]);
      const bool shift_or_compare = i + 1 < text.size() && (text[i + 1] == '<' || text[i + 1] == '=');
      if (after_word && !shift_or_compare) ++depth;
    }
  }
  return commas;
}

bool has_variable_params(std::string_view text, std::string_view language) {
  // The first character needs no rule of its own: with the depth at 0 and the flag set, the rules of every
  // later character give what it gives.
  const bool pointers = is_one_of(language, kPointerLanguages);
  const bool dart = language == "dart";
  size_t depth = 0;
  bool param_start = true;
  for (size_t pos = 0; pos < text.size();) {
    const size_t at = pos;
    const char32_t c = text::decode(text, pos);
    if (text::is_whitespace(c)) continue;
    if (c == '(' || c == '<') {
      ++depth;
    } else if (c == ')' || c == '>' || c == ']') {
      if (depth > 0) --depth;
    } else if (c == ',') {
      if (depth == 0) {
        param_start = true;
        continue;
      }
    } else if (c == '[') {
      if (depth == 0 && param_start && dart) return true;
      ++depth;
    } else if (c == '*' && depth == 0 && !pointers) {
      return true;
    } else if (c == '?' && depth == 0 && at > 0 && is_ascii_word_byte(text[at - 1]) &&
               optional_marker_at(text, pos, language)) {
      return true;
    }
    param_start = false;
  }
  return false;
}

size_t declaration_line_end(std::string_view name, std::string_view text) {
  if (const auto declaration = find_declaration_paren(name, text)) {
    std::string_view line = declaration->line;
    while (line.ends_with('\n')) line.remove_suffix(1);
    return declaration->line_start + line.size();
  }
  const size_t feed = text.find('\n');
  return feed == std::string_view::npos ? text.size() : feed;
}

std::optional<uint32_t> call_arg_count(std::string_view text, size_t open) {
  if (open >= text.size() || text[open] != '(') return std::nullopt;
  const auto arguments = parenthesised(text, open);
  if (!arguments) return std::nullopt;
  if (arguments->empty()) return 0;
  return static_cast<uint32_t>(count_top_level_commas(*arguments) + 1);
}

}  // namespace zarn::indexer::call_resolver
