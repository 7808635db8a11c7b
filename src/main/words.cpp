#include "main/words.hpp"

#include <algorithm>
#include <array>

#include "base/text.hpp"

namespace zarn::main {
namespace {

constexpr std::array<std::string_view, 30> kCodeStopWords = {
    "class", "function", "return", "import", "export", "const", "public", "private", "static", "async",
    "await", "struct",   "impl",   "type",   "true",   "false", "null",   "None",    "self",   "this",
    "from",  "where",    "select", "TODO",   "FIXME",  "XXX",   "HACK",   "NOTE",    "todo",   "fixme"};

}  // namespace

bool compare_cpu_word(std::string_view word) {
  return text::equals_ignore_ascii_case(word, "cpu");
}

void drop_stop_words(std::vector<std::string>& words) {
  std::erase_if(words, [](const std::string& word) {
    return std::find(kCodeStopWords.begin(), kCodeStopWords.end(), word) != kCodeStopWords.end();
  });
}

}  // namespace zarn::main
