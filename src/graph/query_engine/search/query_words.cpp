#include "graph/query_engine/search/query_words.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "parser/language.hpp"
#include "utils/stop_words.hpp"

namespace zarn::graph::query_engine {
namespace {

constexpr size_t kMinTokenBytes = 4;
constexpr size_t kMinQuestionTokenBytes = 3;
constexpr std::string_view kPathTrim = "\"'`(),:;<>[]{}";
constexpr std::string_view kQualifierSeparators = ">#:.";

// The character that ends at `end`, and where it starts.
char32_t char_before(std::string_view s, size_t end, size_t& start) {
  start = end;
  do --start;
  while (start > 0 && !text::is_char_boundary(s, start));
  size_t pos = start;
  return text::decode(s, pos);
}

// `s` without the characters that `keep` rejects at either end.
template <typename Keep>
std::string_view trim_by(std::string_view s, Keep keep) {
  size_t begin = 0;
  while (begin < s.size()) {
    size_t next = begin;
    if (keep(text::decode(s, next))) break;
    begin = next;
  }
  size_t end = s.size();
  while (end > begin) {
    size_t start;
    if (keep(char_before(s, end, start))) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

// Calls `emit` with each maximal run of characters that `inside` accepts.
template <typename Inside, typename Emit>
void for_each_run(std::string_view s, Inside inside, Emit emit) {
  size_t pos = 0, run = std::string_view::npos;
  while (pos < s.size()) {
    const size_t at = pos;
    const char32_t c = text::decode(s, pos);
    if (inside(c)) {
      if (run == std::string_view::npos) run = at;
    } else if (run != std::string_view::npos) {
      emit(s.substr(run, at - run));
      run = std::string_view::npos;
    }
  }
  if (run != std::string_view::npos) emit(s.substr(run));
}

bool is_ascii_upper(char c) {
  return c >= 'A' && c <= 'Z';
}

}  // namespace

bool is_identifier_like(std::string_view word) {
  if (word.find('_') != std::string_view::npos) return true;
  bool upper_later = false, lower = false, first = true;
  for (size_t pos = 0; pos < word.size();) {
    const char32_t c = text::decode(word, pos);
    if (!first && text::is_uppercase(c)) upper_later = true;
    if (text::is_lowercase(c)) lower = true;
    first = false;
  }
  return upper_later && lower;
}

std::vector<std::string> qualified_name_parts(std::string_view word) {
  std::vector<std::string> parts;
  std::string piece;
  const auto flush = [&] {
    if (!piece.empty()) parts.push_back(std::move(piece));
    piece.clear();
  };
  for (size_t pos = 0; pos < word.size();) {
    const size_t at = pos;
    const char32_t c = text::decode(word, pos);
    if (c < 0x80 && kQualifierSeparators.find(static_cast<char>(c)) != std::string_view::npos) {
      flush();
    } else if (text::is_name_char(c)) {
      piece.append(word.substr(at, pos - at));
    }
  }
  flush();
  return parts;
}

std::vector<std::string> identifier_subwords(std::string_view text) {
  std::vector<std::string> words;
  for_each_run(text, text::is_alphanumeric, [&](std::string_view run) {
    const std::vector<char32_t> chars = text::to_chars(run);
    std::u32string word;
    for (size_t i = 0; i < chars.size(); ++i) {
      const char32_t c = chars[i];
      if (i > 0 && text::is_uppercase(c)) {
        const char32_t prev = chars[i - 1];
        const bool next_lower = i + 1 < chars.size() && text::is_lowercase(chars[i + 1]);
        if (text::is_lowercase(prev) || text::is_ascii_digit(prev) ||
            (text::is_uppercase(prev) && next_lower)) {
          if (!word.empty()) words.push_back(text::to_lower(text::from_chars(word)));
          word.clear();
        }
      }
      word.push_back(c);
    }
    if (!word.empty()) words.push_back(text::to_lower(text::from_chars(word)));
  });
  return words;
}

std::vector<std::string> query_terms_with_kind(std::string_view text) {
  std::vector<std::string> paths;
  for (std::string_view word : text::split_whitespace(text)) {
    word = trim_by(
        word, [](char32_t c) { return c >= 0x80 || kPathTrim.find(static_cast<char>(c)) == kPathTrim.npos; });
    while (word.ends_with('.')) word.remove_suffix(1);
    if (word.find_first_of("/\\") == std::string_view::npos) continue;
    if (!parser::detect_language(word)) continue;
    std::string path = text::replace_all(word, "\\", "/");
    if (path.starts_with("./")) path.erase(0, 2);
    paths.push_back(std::move(path));
  }
  return paths;
}

std::vector<std::string> query_tokens_iter(std::string_view text) {
  std::vector<std::string> tokens;
  for (std::string_view word : text::split_whitespace(text)) {
    word = trim_by(word, text::is_name_char);
    if (word.size() < kMinTokenBytes) continue;
    const bool capitals = is_ascii_upper(word[0]) &&
                          std::any_of(word.begin() + 1, word.end(), [](char c) { return is_ascii_upper(c); });
    if (word.find('_') != std::string_view::npos || capitals) tokens.push_back(text::to_lower(word));
  }
  return tokens;
}

std::vector<std::string> non_stop_tokens_iter(std::string_view lowered) {
  std::vector<std::string> tokens;
  for_each_run(
      lowered, [](char32_t c) { return c != '-' && c != '_' && !text::is_whitespace(c); },
      [&](std::string_view piece) {
        if (piece.size() >= kMinQuestionTokenBytes && !utils::is_stop_word(piece)) tokens.emplace_back(piece);
      });
  return tokens;
}

std::vector<std::string> lower_non_stop_tokens(std::string_view text) {
  std::vector<std::string> tokens;
  for_each_run(text, text::is_name_char, [&](std::string_view run) {
    if (run.size() < kMinTokenBytes) return;
    std::string lowered = text::to_lower(run);
    if (!utils::is_stop_word(lowered)) tokens.push_back(std::move(lowered));
  });
  return tokens;
}

}  // namespace zarn::graph::query_engine
