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
  const utils::TermMap weights = term_frequencies(db::tokenize(fmt::format("{}", fmt::join(contents, " "))));
  std::vector<std::pair<std::string_view, float>> ranked(weights.begin(), weights.end());
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  if (ranked.size() > kKeyTermsPerRule) ranked.resize(kKeyTermsPerRule);
  std::vector<std::string_view> words;
  for (const auto& [word, weight] : ranked) words.push_back(word);
  return fmt::format("{}", fmt::join(words, ", "));
}

}  // namespace zarn::memory
