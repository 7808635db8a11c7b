#include "graph/query_engine/search/quotes_question.hpp"

#include <algorithm>
#include <array>
#include <set>

#include "base/text.hpp"
#include "graph/query_engine/path_kinds.hpp"
#include "graph/query_engine/task_text.hpp"
#include "utils/stop_words.hpp"

namespace zarn::graph::query_engine {
namespace {

constexpr size_t kMinContentWords = 5;
constexpr size_t kMinHeadingWordBytes = 3;
constexpr size_t kSharedHeadingWords = 2;
constexpr size_t kAfterBytes = 200;
constexpr std::array<std::string_view, 4> kLabels = {"question:", "prompt:", "asked:", "query:"};
constexpr std::array<std::string_view, 6> kAnswerMarkers = {"expected", "got",   "->",
                                                            "result:",  "top-1", "rank"};

struct Run {
  size_t begin, end;
};

std::vector<Run> alphanumeric_runs(std::string_view s) {
  std::vector<Run> runs;
  size_t pos = 0, start = std::string_view::npos;
  while (pos < s.size()) {
    const size_t at = pos;
    if (text::is_alphanumeric(text::decode(s, pos))) {
      if (start == std::string_view::npos) start = at;
    } else if (start != std::string_view::npos) {
      runs.push_back({start, at});
      start = std::string_view::npos;
    }
  }
  if (start != std::string_view::npos) runs.push_back({start, s.size()});
  return runs;
}

std::set<std::string> content_words(const std::vector<std::string_view>& words) {
  std::set<std::string> kept;
  for (std::string_view word : words) {
    if (word.size() >= kMinHeadingWordBytes && !utils::is_stop_word(word)) kept.emplace(word);
  }
  return kept;
}

std::vector<std::string_view> pieces(std::string_view normalized) {
  std::vector<std::string_view> words;
  for (std::string_view piece : text::split(normalized, ' ')) {
    if (!piece.empty()) words.push_back(piece);
  }
  return words;
}

bool heading_shares_words(const db::Node& node, const QueryAnalysis& analysis) {
  const std::string heading = normalize_question(node.name);
  const std::set<std::string> heading_words = content_words(pieces(heading));
  if (heading_words.size() < kSharedHeadingWords) return false;
  std::set<std::string> shared;
  for (const std::string& word : analysis.question_words) {
    if (word.size() >= kMinHeadingWordBytes && !utils::is_stop_word(word) && heading_words.contains(word)) {
      shared.insert(word);
    }
  }
  return shared.size() >= kSharedHeadingWords;
}

// "q12:" at the end, the 'q' standing at the start or after a character that is not an ASCII letter or digit.
bool ends_with_question_number(std::string_view before) {
  if (!before.ends_with(':')) return false;
  size_t digits_start = before.size() - 1;
  while (digits_start > 0 && text::is_ascii_digit(static_cast<unsigned char>(before[digits_start - 1])))
    --digits_start;
  if (digits_start == before.size() - 1 || digits_start == 0) return false;
  const size_t q = digits_start - 1;
  if (before[q] != 'q') return false;
  return q == 0 || !text::is_ascii_alnum(static_cast<unsigned char>(before[q - 1]));
}

}  // namespace

bool quotes_the_question(const db::Node& node, const QueryAnalysis& analysis) {
  if (!is_doc_node_type(node.type) || analysis.normalized_question.empty() ||
      analysis.content_word_count < kMinContentWords || !node.docstring) {
    return false;
  }
  if (heading_shares_words(node, analysis)) return false;

  const std::string doc = text::to_lower(*node.docstring);
  const std::vector<std::string>& words = analysis.question_words;
  const std::vector<Run> runs = alphanumeric_runs(doc);
  if (words.empty() || runs.size() < words.size()) return false;
  const std::string_view view = doc;
  const auto equals_at = [&](size_t k) {
    for (size_t i = 0; i < words.size(); ++i) {
      const Run& run = runs[k + i];
      if (view.substr(run.begin, run.end - run.begin) != words[i]) return false;
    }
    return true;
  };
  size_t k = 0;
  while (k + words.size() <= runs.size() && !equals_at(k)) ++k;
  if (k + words.size() > runs.size()) return false;

  const std::string_view before = text::trim_end(view.substr(0, runs[k].begin));
  const size_t after_start = runs[k + words.size() - 1].end;
  const std::string_view after = text::truncate_bytes(view.substr(after_start), kAfterBytes);
  if (std::any_of(kLabels.begin(), kLabels.end(),
                  [&](std::string_view label) { return before.ends_with(label); })) {
    return true;
  }
  if (ends_with_question_number(before)) return true;
  if (std::any_of(kAnswerMarkers.begin(), kAnswerMarkers.end(),
                  [&](std::string_view marker) { return after.find(marker) != std::string_view::npos; })) {
    return true;
  }
  return count_distinct_questions(doc) > 1;
}

}  // namespace zarn::graph::query_engine
