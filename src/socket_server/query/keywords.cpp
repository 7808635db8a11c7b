#include "socket_server/query/keywords.hpp"

#include <algorithm>
#include <array>

#include "base/text.hpp"

namespace zarn::socket_server {
namespace {

constexpr size_t kMinStemWordBytes = 5;
constexpr size_t kStemChars = 5;
constexpr size_t kLongFirstParagraphWords = 6;
constexpr size_t kMinTermBytes = 4;
constexpr char32_t kFirstWordLetter = 0xAA;
constexpr char32_t kFirstWordNumber = 0xB2;

constexpr std::array<std::string_view, 67> kStopWords = {
    "about",       "after",       "again",        "always", "before",   "between",   "changed",  "codebase",
    "could",       "customer",    "even",         "every",  "explain",  "files",     "folder",   "hours",
    "investigate", "minutes",     "occasionally", "report", "reports",  "should",    "silently", "sometimes",
    "though",      "through",     "where",        "which",  "while",    "would",     "write",    "apply",
    "cause",       "constraints", "describe",     "exact",  "findings", "functions", "involved", "keeping",
    "modified",    "naming",      "responsible",  "served", "smallest", "summary",   "weakest",  "being",
    "comes",       "everything",  "except",       "going",  "hunts",    "other",     "several",  "shown",
    "since",       "swears",      "teams",        "tells",  "their",    "there",     "these",    "those",
    "track",       "until",       "using",
};

constexpr std::array<std::string_view, 30> kStopStems = {
    "break", "chang", "check", "clear", "close", "count", "error", "event", "field",  "first",
    "group", "input", "level", "limit", "lines", "order", "point", "print", "result", "right",
    "small", "start", "state", "store", "table", "thing", "title", "total", "value",  "words",
};

template <size_t N>
bool listed(const std::array<std::string_view, N>& table, std::string_view word) {
  return std::find(table.begin(), table.end(), word) != table.end();
}

bool is_query_word_char(char32_t c) {
  if (c < 0x80) return text::is_ascii_alnum(c) || c == '_';
  return (c >= kFirstWordLetter && text::is_alphabetic(c)) || (c >= kFirstWordNumber && text::is_numeric(c));
}

std::string_view first_paragraph(std::string_view text) {
  return text.substr(0, text.find("\n\n"));
}

bool is_stop_word(std::string_view lower) {
  if (listed(kStopWords, lower)) return true;
  return lower.ends_with('s') && listed(kStopWords, lower.substr(0, lower.size() - 1));
}

// Identifier-like: an underscore, both cases, or long enough.
bool is_term_candidate(std::string_view word) {
  if (word.find('_') != std::string_view::npos || word.size() >= kMinTermBytes) return true;
  bool upper = false, lower = false;
  for (size_t pos = 0; pos < word.size();) {
    const char32_t c = text::decode(word, pos);
    upper = upper || text::is_uppercase(c);
    lower = lower || text::is_lowercase(c);
  }
  return upper && lower;
}

}  // namespace

std::vector<std::string_view> query_words(std::string_view text) {
  std::vector<std::string_view> words;
  size_t start = std::string_view::npos;
  for (size_t pos = 0; pos < text.size();) {
    const size_t here = pos;
    const bool word = is_query_word_char(text::decode(text, pos));
    if (word && start == std::string_view::npos) start = here;
    if (!word && start != std::string_view::npos) {
      words.push_back(text.substr(start, here - start));
      start = std::string_view::npos;
    }
  }
  if (start != std::string_view::npos) words.push_back(text.substr(start));
  return words;
}

std::vector<std::string> extract_keyword_stems(std::string_view text) {
  const std::string_view paragraph = first_paragraph(text);
  const std::vector<std::string_view> paragraph_words = query_words(paragraph);
  const auto long_words = std::count_if(paragraph_words.begin(), paragraph_words.end(),
                                        [](std::string_view w) { return w.size() >= kMinStemWordBytes; });
  const std::string_view source =
      static_cast<size_t>(long_words) >= kLongFirstParagraphWords ? paragraph : text;

  std::vector<std::string> stems;
  for (std::string_view word : query_words(source)) {
    const std::string lower = text::ascii_to_lower(word);
    if (lower.size() < kMinStemWordBytes || is_stop_word(lower)) continue;
    std::string stem(text::truncate_chars(lower, kStemChars));
    if (listed(kStopStems, stem) || std::find(stems.begin(), stems.end(), stem) != stems.end()) continue;
    stems.push_back(std::move(stem));
    if (stems.size() == kMaxKeywordStems) break;
  }
  return stems;
}

std::string new_answer_terms(std::string_view text, std::string_view other) {
  const std::string low = text::ascii_to_lower(other);
  std::vector<std::string> terms;
  for (std::string_view word : query_words(text)) {
    if (!is_term_candidate(word) || low.find(text::ascii_to_lower(word)) != std::string::npos) continue;
    const bool seen = std::any_of(terms.begin(), terms.end(), [&](const std::string& t) {
      return text::equals_ignore_ascii_case(t, word);
    });
    if (seen) continue;
    terms.emplace_back(word);
    if (terms.size() == kMaxAnswerTerms) break;
  }
  return text::join(terms, " ");
}

bool path_matches_ci(std::string_view path, const std::filesystem::path& folder) {
  const std::string p = text::replace_all(path, "\\", "/");
  std::string f = text::replace_all(text::to_valid_utf8(folder.string()), "\\", "/");
  while (f.ends_with('/')) f.pop_back();
  if (f.empty() || p.size() < f.size() || !text::is_char_boundary(p, f.size())) return false;
  if (!text::equals_ignore_ascii_case(std::string_view(p).substr(0, f.size()), f)) return false;
  return p.size() == f.size() || p[f.size()] == '/';
}

}  // namespace zarn::socket_server
