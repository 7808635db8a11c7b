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

bool next_is_lowercase(std::string_view input, size_t pos) {
  return pos < input.size() && text::is_lowercase(text::decode(input, pos));
}

}  // namespace

std::vector<std::string> tokenize(std::string_view input) {
  std::vector<std::string> words;
  size_t word_start = 0;  // of the word being gathered, in bytes
  size_t pos = 0;
  bool after_capital = false;
  while (pos < input.size()) {
    const size_t at = pos;
    const char32_t c = text::decode(input, pos);
    if (!text::is_alphanumeric(c)) {
      keep_if_word(input.substr(word_start, at - word_start), words);
      word_start = pos;
      after_capital = false;
      continue;
    }
    const bool capital = text::is_uppercase(c);
    // A capital starts a word, unless it continues a run of capitals (an acronym) that is not ending
    // here: in "HTTPClient" the "C" starts "Client", since a lower-case letter follows it.
    if (capital && (!after_capital || next_is_lowercase(input, pos))) {
      keep_if_word(input.substr(word_start, at - word_start), words);
      word_start = at;
    }
    after_capital = capital;
  }
  keep_if_word(input.substr(word_start), words);
  return words;
}

}  // namespace zarn::db
