#include "utils/words.hpp"

#include <array>
#include <string>
#include <vector>

#include "base/text.hpp"

namespace zarn::utils {
namespace {

constexpr size_t kShortQueryWords = 26;  // a short query has fewer words than this

constexpr std::array<std::string_view, 12> kTestFolders = {
    "e2e",     "test",     "spec",      "tests",     "specs",     "bench",
    "benches", "testdata", "__tests__", "__mocks__", "benchmark", "benchmarks"};
constexpr std::array<std::string_view, 4> kTestNameInfixes = {".test.", ".spec.", "_test.", "_spec."};
constexpr std::array<std::string_view, 2> kTestNamePrefixes = {"test_", "spec_"};

template <size_t N>
bool any_of(const std::array<std::string_view, N>& table, auto test) {
  for (std::string_view entry : table)
    if (test(entry)) return true;
  return false;
}

}  // namespace

std::string_view searched_part(std::string_view text) {
  if (text.size() <= kMaxSearchedBytes) return text;
  const std::string_view head = text::truncate_bytes(text, kMaxSearchedBytes);
  const size_t space = head.find_last_of(" \t\r\n");
  return space == std::string_view::npos ? head : head.substr(0, space);
}

bool is_short_query(std::string_view text) {
  size_t words = 0;
  bool in_word = false;
  for (size_t pos = 0; pos < text.size();) {
    bool space = text::is_whitespace(text::decode(text, pos));
    if (!space && !in_word && ++words == kShortQueryWords) return false;
    in_word = !space;
  }
  return true;
}

bool is_test_file(std::string_view path) {
  std::string lower = text::to_lower(path);
  std::vector<std::string_view> components = text::split(lower, '/');
  std::string_view name = components.back();
  components.pop_back();
  for (std::string_view folder : components) {
    if (any_of(kTestFolders, [&](std::string_view f) { return folder == f; })) return true;
  }
  return any_of(kTestNameInfixes, [&](std::string_view infix) { return name.find(infix) != name.npos; }) ||
         any_of(kTestNamePrefixes, [&](std::string_view prefix) { return name.starts_with(prefix); });
}

bool contains_word(std::string_view word, std::string_view text) {
  if (word.empty()) return false;
  size_t run_start = 0;
  for (size_t pos = 0; pos <= text.size();) {
    size_t here = pos;
    bool word_char = pos < text.size() && text::is_name_char(text::decode(text, pos));
    if (word_char) continue;
    if (text::equals_ignore_ascii_case(text.substr(run_start, here - run_start), word)) return true;
    if (here == text.size()) break;
    run_start = pos;
  }
  return false;
}

std::string shell_quote(std::string_view word) {
  const auto plain = [](char32_t c) {
    return c == U'.' || c == U'_' || c == U'-' || c == U'/' || text::is_alphanumeric(c);
  };
  bool quote_free = true;
  for (size_t pos = 0; pos < word.size() && quote_free;) quote_free = plain(text::decode(word, pos));
  if (quote_free) return std::string(word);
  return "'" + text::replace_all(word, "'", "'\\''") + "'";
}

}  // namespace zarn::utils
