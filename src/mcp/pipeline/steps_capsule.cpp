#include "mcp/pipeline/steps_capsule.hpp"

#include <fmt/core.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <set>
#include <unordered_set>

#include "base/text.hpp"
#include "mcp/capsule/build.hpp"
#include "mcp/log_query/log_query.hpp"
#include "mcp/pipeline/output.hpp"

namespace zarn::mcp::pipeline {
namespace {

// Texts that only logs and stack traces hold.
constexpr std::array<std::string_view, 9> kLogMarkers = {"Traceback (most recent call last)",
                                                         "Exception",
                                                         "panic:",
                                                         "goroutine ",
                                                         "Stack trace",
                                                         "stack backtrace",
                                                         "\n    at ",
                                                         "\n\tat ",
                                                         "Caused by:"};

// Words of the logs' own frame, not of the code that failed.
constexpr std::array<std::string_view, 4> kFrameWords = {"Traceback", "File", "Stack", "Caused"};

constexpr std::string_view kPathTrim = "()[]{}<>,;`'\"";

bool reads_as_log(std::string_view task) {
  return std::any_of(kLogMarkers.begin(), kLogMarkers.end(),
                     [&](std::string_view marker) { return task.find(marker) != std::string_view::npos; }) ||
         log_query::has_file_location(task);
}

// "src/app.ts:10:5" and "(lib/x.py," give "src/app.ts" and "lib/x.py": a word with a "/" and a file name
// with an extension, without its line and column.
std::optional<std::string> path_of(std::string_view word) {
  while (!word.empty() && kPathTrim.find(word.front()) != std::string_view::npos) word.remove_prefix(1);
  while (!word.empty() && kPathTrim.find(word.back()) != std::string_view::npos) word.remove_suffix(1);
  if (const size_t colon = word.find(':'); colon != std::string_view::npos) word = word.substr(0, colon);
  while (!word.empty() && word.back() == '.') word.remove_suffix(1);
  const size_t slash = word.rfind('/');
  const size_t dot = word.rfind('.');
  if (slash == std::string_view::npos || dot == std::string_view::npos || dot < slash ||
      dot + 1 == word.size() || word.starts_with("http"))
    return std::nullopt;
  return std::string(word);
}

}  // namespace

std::optional<std::string> log_query(std::string_view task) {
  if (!reads_as_log(task)) return std::nullopt;
  std::vector<std::string> terms;
  std::set<std::string> seen;
  for (std::string_view word : text::split_whitespace(task))
    if (auto path = path_of(word); path && seen.insert(*path).second) terms.push_back(std::move(*path));
  std::vector<std::string> identifiers;
  std::unordered_set<std::string> known;
  std::string token;
  for (size_t pos = 0; pos < task.size();) {
    const char32_t c = text::decode(task, pos);
    if (c == U'_' || text::is_alphanumeric(c)) {
      text::append_utf8(token, c);
    } else {
      log_query::push_identifier_token(token, identifiers, known);
    }
  }
  log_query::push_identifier_token(token, identifiers, known);
  for (std::string& id : identifiers)
    if (std::find(kFrameWords.begin(), kFrameWords.end(), id) == kFrameWords.end())
      terms.push_back(std::move(id));
  if (terms.empty()) return std::nullopt;
  return fmt::format("{}", fmt::join(terms, " "));
}

std::filesystem::path repository_root(const db::GraphDb& db) {
  return db.path().parent_path().parent_path();
}

capsule::ContextCapsule build_merged_capsule(const PipelineContext& context,
                                             const capsule::CapsuleRequest& request, int64_t now) {
  capsule::ContextCapsule merged;
  for (const QueryRepo& repo : context.repos) {
    capsule::ContextCapsule one =
        capsule::build_capsule({repo.alias, repo.settings, repository_root(*repo.db)}, request, now);
    if (context.repos.size() == 1) return one;
    merged.intent = one.intent;
    std::move(one.pivots.begin(), one.pivots.end(), std::back_inserter(merged.pivots));
    std::move(one.supporting.begin(), one.supporting.end(), std::back_inserter(merged.supporting));
    std::move(one.memories.begin(), one.memories.end(), std::back_inserter(merged.memories));
    std::move(one.ambiguities.begin(), one.ambiguities.end(), std::back_inserter(merged.ambiguities));
    for (auto& rule : one.rules)
      if (std::find(merged.rules.begin(), merged.rules.end(), rule) == merged.rules.end())
        merged.rules.push_back(std::move(rule));
    merged.graph_stats.nodes_analyzed += one.graph_stats.nodes_analyzed;
    merged.graph_stats.edges_traversed += one.graph_stats.edges_traversed;
    merged.graph_stats.repos_queried.push_back(repo.alias);
  }
  const auto by_score = [](const auto& a, const auto& b) { return a.relevance_score > b.relevance_score; };
  std::stable_sort(merged.pivots.begin(), merged.pivots.end(), by_score);
  std::stable_sort(merged.memories.begin(), merged.memories.end(),
                   [](const auto& a, const auto& b) { return a.score > b.score; });
  // Each capsule kept within the whole budget; together they keep to it too, best pivots first.
  const uint64_t budget = request.max_tokens.value_or(capsule::kDefaultMaxTokens);
  uint64_t used = 0;
  size_t kept = 0;
  for (; kept < merged.pivots.size(); ++kept) {
    const uint64_t cost = estimate_tokens(merged.pivots[kept].content);
    if (kept > 0 && used + cost > budget) break;
    used += cost;
  }
  merged.pivots.resize(kept);
  size_t supporting = 0;
  for (; supporting < merged.supporting.size() && used + merged.supporting[supporting].token_count <= budget;
       ++supporting)
    used += merged.supporting[supporting].token_count;
  merged.supporting.resize(supporting);
  return merged;
}

}  // namespace zarn::mcp::pipeline
