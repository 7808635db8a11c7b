#include "mcp/pipeline/run_steps.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "base/overloaded.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "db/graph_db/nodes.hpp"
#include "graph/query_engine/path_kinds.hpp"
#include "mcp/pipeline/model_calls.hpp"
#include "mcp/pipeline/notes.hpp"
#include "mcp/pipeline/sections.hpp"
#include "mcp/pipeline/steps_capsule.hpp"
#include "mcp/pipeline/word_tests.hpp"

namespace zarn::mcp::pipeline {
namespace {

// Words the answer without pivots names as unknown to the index, at most.
constexpr size_t kUnmatchedWords = 8;

const QueryRepo* repo_named(const PipelineContext& context, std::string_view alias) {
  for (const QueryRepo& repo : context.repos)
    if (repo.alias == alias) return &repo;
  return nullptr;
}

}  // namespace

std::string_view step_name(const PipelineStep& step) {
  return std::visit(
      Overloaded{[](const step::Capsule&) { return std::string_view("capsule"); },
                 [](const step::Impact&) { return std::string_view("impact"); },
                 [](const step::Flow&) { return std::string_view("flow"); },
                 [](const step::MemorySearch&) { return std::string_view("memory_search"); },
                 [](const step::SaveObservation&) { return std::string_view("save_observation"); }},
      step);
}

RunState::RunState(const PipelineContext& context, const PipelineRequest& request, TaskIntent intent,
                   BudgetSplit budget)
    : context_(context),
      request_(request),
      budget_(budget),
      now_(time::unix_seconds(time::SystemClock::now())) {
  findings_.intent = std::string(intent_name(intent));
  findings_.compact = request.output_mode == "v2";
  findings_.full_content =
      request.include_file_content.value_or(intent == TaskIntent::explore || intent == TaskIntent::debug);
  findings_.several_repos = context.repos.size() > 1;
  findings_.impact_tokens = budget.impact;
}

void RunState::execute(const PipelineStep& step) {
  std::visit(Overloaded{
                 [&](const step::Capsule& s) { run_capsule(s.include_tests); },
                 [&](const step::Impact& s) {
                   findings_.impact = find_impact(
                       code_pivots_, static_cast<uint32_t>(std::min<uint64_t>(s.depth, UINT32_MAX)));
                 },
                 [&](const step::Flow&) { findings_.flow = find_flow(code_pivots_); },
                 [&](const step::MemorySearch&) {
                   findings_.memories =
                       find_memories(*context_.db, request_.task, code_pivots_, budget_.memory, now_);
                 },
                 [&](const step::SaveObservation& s) {
                   std::vector<std::string> files;
                   for (const auto& pivot : capsule_.pivots) files.push_back(pivot.file_path);
                   save_observation(*context_.db, request_.session_id, s.content, files, now_);
                 },
             },
             step);
}

void RunState::fail(std::string_view step, std::string error) {
  findings_.failed.push_back({std::string(step), std::move(error)});
}

void RunState::run_capsule(bool include_tests) {
  capsule::CapsuleRequest request{.query = log_query(request_.task).value_or(request_.task),
                                  .max_tokens = budget_.capsule,
                                  .include_tests = include_tests,
                                  .session_id = request_.session_id,
                                  .prose_compression = request_.prose_compression};
  capsule_ = build_merged_capsule(context_, request, now_);
  if (context_.llm) ask_model(request);
  code_pivots_.clear();
  for (const capsule::CapsulePivot& pivot : capsule_.pivots) {
    if (graph::query_engine::is_doc_node_type(pivot.node.type)) continue;
    if (const QueryRepo* repo = repo_named(context_, pivot.repo))
      code_pivots_.push_back({pivot.repo, repo->settings, pivot.node});
  }
}

// With a model: its "ctx:" lines, a second search with its terms when that lifts the best score, and its
// order of the pivots.
void RunState::ask_model(capsule::CapsuleRequest request) {
  if (std::optional<std::string> lines = preprocessed_context(context_, request_.task))
    findings_.preprocessed = *lines;
  const auto best = [](const capsule::ContextCapsule& capsule) {
    float score = 0.0f;
    for (const auto& pivot : capsule.pivots) score = std::max(score, pivot.relevance_score);
    return score;
  };
  const float best_score = best(capsule_);
  if (std::vector<std::string> terms = model_expansion_terms(context_, request_.task, best_score);
      !terms.empty()) {
    request.expansion_terms = std::move(terms);
    capsule::ContextCapsule widened = build_merged_capsule(context_, request, now_);
    if (best(widened) > best_score) capsule_ = std::move(widened);
  }
  rerank_pivots(context_, request_.task, capsule_.pivots);
}

std::vector<std::string> RunState::unmatched_words() const {
  std::vector<std::string> words;
  for (std::string& term : query_terms(text::to_lower(request_.task))) {
    if (words.size() == kUnmatchedWords) break;
    if (std::find(words.begin(), words.end(), term) != words.end()) continue;
    const bool known = std::any_of(context_.repos.begin(), context_.repos.end(), [&](const QueryRepo& repo) {
      return db::count_nodes_name_like(*repo.db, term) > 0;
    });
    if (!known) words.push_back(std::move(term));
  }
  return words;
}

// The tokens of the whole files the pivots and supporting items come from; a missing file counts 0.
int64_t RunState::whole_file_tokens() const {
  std::set<std::pair<std::string, std::string>> files;
  for (const auto& p : capsule_.pivots) files.emplace(p.repo, p.file_path);
  for (const auto& s : capsule_.supporting) files.emplace(s.repo, s.file_path);
  int64_t tokens = 0;
  for (const auto& [alias, path] : files) {
    const QueryRepo* repo = repo_named(context_, alias);
    if (!repo) continue;
    std::error_code ec;
    const auto size = std::filesystem::file_size(repository_root(*repo->db) / path, ec);
    if (!ec) tokens += static_cast<int64_t>(size / 4);
  }
  return tokens;
}

PipelineResult RunState::finish() {
  findings_.supporting = capsule_.supporting;
  findings_.ambiguities = capsule_.ambiguities;
  for (const auto& hit : capsule_.memories) {
    const auto same = [&](const memory::MemoryHit& h) { return h.id == hit.id; };
    if (std::none_of(findings_.memories.begin(), findings_.memories.end(), same))
      findings_.memories.push_back(hit);
  }
  findings_.rules = capsule_.rules;
  findings_.notes = render_call_graph_gaps(context_.manifest_languages) +
                    render_unparsed_status(context_.unparsed_files) +
                    render_oversized_notes(context_.skipped_files);
  findings_.not_indexed = unparsed_files_matching_task(request_.task, context_.unparsed_files);
  view_pivots(context_, request_, capsule_.pivots, findings_);
  if (capsule_.pivots.empty()) findings_.unmatched_words = unmatched_words();

  std::vector<std::string> keep;
  for (const auto& pivot : capsule_.pivots) {
    keep.push_back(pivot.node.fqn);
    keep.push_back(pivot.file_path);
  }
  for (const auto& item : capsule_.supporting) keep.push_back(item.fqn);

  PipelineResult result;
  result.output = fit_answer(findings_, request_.max_tokens, request_.prose_compression, keep);
  result.intent = findings_.intent;
  result.tokens_used = static_cast<int64_t>(estimate_tokens(result.output));
  result.tokens_saved_vs_full = std::max<int64_t>(0, whole_file_tokens() - result.tokens_used);
  for (const auto& pivot : capsule_.pivots)
    result.pivots.push_back({pivot.node.fqn, pivot.relevance_score, pivot.file_path, pivot.repo});
  std::vector<std::string> oneliner;
  for (const PivotImpact& impact : findings_.impact) {
    oneliner.push_back(fmt::format("{}: {} dependent site(s) in {} file(s)", short_name(impact.fqn),
                                   impact.sites.size(), impact.files));
    for (const ImpactSite& site : impact.sites)
      if (!site.fqn.empty() && result.impact_summary.size() < kImpactSummaryLimit)
        result.impact_summary.try_emplace(site.fqn, ImpactedSymbol{site.file_path, impact.repo});
  }
  result.impact_oneliner = text::join(oneliner, "; ");
  return result;
}

}  // namespace zarn::mcp::pipeline
