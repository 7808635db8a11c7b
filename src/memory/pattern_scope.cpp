// The pure half of the pattern detector: a rule's scope, its key terms and its sentence.
#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <utility>

#include "base/text.hpp"
#include "db/graph_db/tokenizer.hpp"
#include "memory/pattern_detector.hpp"
#include "memory/term_maps.hpp"
#include "utils/stop_words.hpp"

namespace zarn::memory {
namespace {

struct RuleSentence {
  std::string_view category;
  std::string_view format;  // scope, then key terms
};

constexpr std::array<RuleSentence, 7> kRuleSentences{{
    {"typing", "Type conventions in {}: {}"},
    {"testing", "Files in {} have consistent test patterns: {}"},
    {"security", "Security-sensitive patterns in {}: {}"},
    {"refactor", "Refactoring activity in {}: {}"},
    {"dependency", "Dependency patterns in {}: {}"},
    {"performance", "Performance patterns in {}: {}"},
    {"error_handling", "Error handling conventions in {}: {}"},
}};

// The words the automatic observations are written with ("after get_skeleton(…) — function `x` added to
// a.py", "`x` signature changed", "thrashing: … modified 4 times in 5 minutes"), and the kinds of symbol
// they name: they recur in every observation, so they would outweigh what the observations are about.
constexpr std::array<std::string_view, 29> kTemplateWords{
    "added",          "after",     "body",    "changed",   "class",    "constant",
    "created",        "deleted",   "enum",    "exported",  "function", "impl",
    "implementation", "interface", "longer",  "method",    "minutes",  "modified",
    "module",         "removed",   "renamed", "signature", "struct",   "thrashing",
    "times",          "trait",     "type",    "variable",  "was"};

bool is_template_word(std::string_view word) {
  return std::find(kTemplateWords.begin(), kTemplateWords.end(), word) != kTemplateWords.end();
}

// What an observation is about, without its tool and its paths: the tool name after "after" goes, a
// qualified name keeps its last part (the symbol), and a file path goes, since the scope names it already.
std::string subject_text(std::string_view content) {
  if (content.starts_with("after ")) {
    content.remove_prefix(6);
    const size_t tool_end = content.find_first_of("( ");
    content.remove_prefix(tool_end == std::string_view::npos ? content.size() : tool_end);
  }
  std::string subject;
  for (std::string_view piece : text::split_whitespace(content)) {
    if (const size_t qualifier = piece.rfind("::"); qualifier != std::string_view::npos) {
      piece.remove_prefix(qualifier + 2);
    } else if (piece.find('/') != std::string_view::npos || piece.find('.') != std::string_view::npos) {
      continue;
    }
    subject.append(piece).push_back(' ');
  }
  return subject;
}

std::optional<std::string_view> folder_of(std::string_view entry) {
  if (const size_t alias_end = entry.find("::"); alias_end != std::string_view::npos) {
    entry.remove_prefix(alias_end + 2);
  }
  const size_t slash = entry.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  return entry.substr(0, slash);
}

}  // namespace

std::optional<std::string> rule_scope(const std::vector<std::string>& paths) {
  std::vector<std::string_view> folders;
  for (const std::string& path : paths) {
    if (std::optional<std::string_view> folder = folder_of(path)) folders.push_back(*folder);
  }
  if (folders.empty()) return std::nullopt;
  const std::string_view first = folders.front();
  if (folders.size() == 1) return std::string(first);
  size_t common = first.size();
  for (std::string_view other : folders) {
    size_t shared = 0;
    while (shared < common && shared < other.size() && first[shared] == other[shared]) ++shared;
    common = shared;
  }
  // Never half a character, as the bytes of two different characters may share a lead.
  const std::string_view prefix = first.substr(0, text::floor_char_boundary(first, common));
  if (prefix.empty()) return std::nullopt;
  if (prefix == first) return std::string(first);
  if (first[prefix.size()] == '/') return std::string(prefix);
  const size_t slash = prefix.rfind('/');
  if (slash == 0) return std::nullopt;
  return std::string(slash == std::string_view::npos ? prefix : prefix.substr(0, slash));
}

std::string rule_text(std::string_view category, std::string_view scope, std::string_view key_terms) {
  for (const RuleSentence& sentence : kRuleSentences) {
    if (sentence.category == category) return fmt::format(fmt::runtime(sentence.format), scope, key_terms);
  }
  return fmt::format("Recurring pattern in {} ({}): {}", scope, category, key_terms);
}

std::string key_terms(const std::vector<std::string>& contents) {
  std::vector<std::string> content_words;
  for (const std::string& content : contents) {
    for (std::string& word : db::tokenize(subject_text(content))) {
      if (!utils::is_stop_word(word) && !is_template_word(word)) content_words.push_back(std::move(word));
    }
  }
  const utils::TermMap weights = term_frequencies(content_words);
  std::vector<std::pair<std::string_view, float>> ranked(weights.begin(), weights.end());
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  if (ranked.size() > kKeyTermsPerRule) ranked.resize(kKeyTermsPerRule);
  std::vector<std::string_view> words;
  for (const auto& [word, weight] : ranked) words.push_back(word);
  return fmt::format("{}", fmt::join(words, ", "));
}

}  // namespace zarn::memory
