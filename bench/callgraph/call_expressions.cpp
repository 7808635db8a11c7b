#include "call_expressions.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace zarn::bench::callgraph {
namespace {

constexpr std::array<std::string_view, 14> kControlWords{"if",     "for",  "while", "switch", "return",
                                                         "sizeof", "func", "defer", "go",     "catch",
                                                         "typeof", "elif", "and",   "not"};

bool is_word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The line with comments and string literals blanked; `in_block` carries a block comment across lines.
std::string masked(std::string_view line, bool& in_block, bool hash_comments) {
  std::string out(line);
  char quote = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const char c = out[i];
    const char next = i + 1 < out.size() ? out[i + 1] : '\0';
    if (in_block) {
      if (c == '*' && next == '/') in_block = false, out[i + 1] = ' ';
      out[i] = ' ';
    } else if (quote) {
      if (c == '\\')
        out[i + 1 < out.size() ? ++i : i] = ' ';
      else if (c == quote)
        quote = 0;
      out[i] = ' ';
    } else if ((c == '/' && next == '/') || (hash_comments && c == '#')) {
      std::fill(out.begin() + static_cast<long>(i), out.end(), ' ');
      break;
    } else if (c == '/' && next == '*') {
      in_block = true;
      out[i] = ' ';
    } else if (c == '"' || c == '\'' || c == '`') {
      quote = c;
      out[i] = ' ';
    }
  }
  return out;
}

}  // namespace

std::vector<TextPosition> call_expressions(const std::vector<std::string_view>& lines, TextPosition from,
                                           int64_t last_line, bool hash_comments) {
  std::vector<TextPosition> out;
  bool in_block = false;
  for (int64_t l = from.line; l <= last_line && l < static_cast<int64_t>(lines.size()); ++l) {
    const std::string text = masked(lines[static_cast<size_t>(l)], in_block, hash_comments);
    size_t i = l == from.line ? static_cast<size_t>(from.character) : 0;
    while (i < text.size()) {
      if (!is_word_byte(text[i]) || (i > 0 && is_word_byte(text[i - 1]))) {
        ++i;
        continue;
      }
      size_t end = i;
      while (end < text.size() && is_word_byte(text[end])) ++end;
      size_t after = end;
      while (after < text.size() && text[after] == ' ') ++after;
      const std::string_view word(text.data() + i, end - i);
      const bool digit = word.front() >= '0' && word.front() <= '9';
      if (after < text.size() && text[after] == '(' && !digit &&
          std::ranges::find(kControlWords, word) == kControlWords.end()) {
        out.push_back({l, static_cast<int64_t>(i)});
      }
      i = end;
    }
  }
  return out;
}

}  // namespace zarn::bench::callgraph
