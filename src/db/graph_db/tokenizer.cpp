#include "db/graph_db/tokenizer.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace zarn::db {
namespace {

constexpr size_t kMinWordChars = 2;

void keep_if_word(std::string_view raw, std::vector<std::string>& words) {
  if (raw.empty()) return;
  std::string word = text::to_lower(raw);
  if (text::char_count(word) < kMinWordChars) return;
  if (std::all_of(word.begin(), word.end(), [](char c) { return text::is_ascii_digit(c); })) return;
  words.push_back(std::move(word));
}

}  // namespace

std::vector<std::string> tokenize(std::string_view input) {
  std::vector<std::string> words;
  size_t word_start = 0;  // of the word being gathered, in bytes
  size_t pos = 0;
  while (pos < input.size()) {
    const size_t at = pos;
    const char32_t c = text::decode(input, pos);
    if (!text::is_alphanumeric(c)) {
      keep_if_word(input.substr(word_start, at - word_start), words);
      word_start = pos;
    } else if (text::is_uppercase(c)) {
      keep_if_word(input.substr(word_start, at - word_start), words);
      word_start = at;
    }
  }
  keep_if_word(input.substr(word_start), words);
  return words;
}

}  // namespace zarn::db
