#include "mcp/capsule/build.hpp"

#include <fmt/core.h>

#include <set>

#include "base/error.hpp"
#include "base/time.hpp"
#include "graph/query_engine/search/search.hpp"
#include "mcp/capsule/feedback.hpp"
#include "mcp/capsule/parts.hpp"
#include "mcp/pipeline/intent.hpp"
#include "parser/detail_level.hpp"
#include "platform/fs.hpp"
#include "utils/words.hpp"

namespace zarn::mcp::capsule {
namespace {

namespace qe = graph::query_engine;

constexpr size_t kSearchLimit = 10;
constexpr uint64_t kPivotSharePct = 70;
constexpr uint64_t kMemoryShareDivisor = 10;
constexpr uint64_t kMaxMemoryTokens = 500;
constexpr uint64_t kMaxRuleTokens = 300;
// A follow-up of a capsule that used this share of its budget gets half as much again.
constexpr uint64_t kFullUsePct = 90;
constexpr std::string_view kRaisedHint =
    "Asked again within 10 minutes, and the last capsule used {}% of its {} tokens: this one has {} tokens. "
    "Pass max_tokens to choose the budget.";

// The budget of this build, and the hint when feedback raised it.
std::pair<uint64_t, std::optional<std::string>> budget_for(const CapsuleRequest& request,
                                                           const std::optional<FeedbackRow>& earlier) {
  const uint64_t asked = request.max_tokens.value_or(kDefaultMaxTokens);
  if (request.max_tokens || !earlier || earlier->token_budget == 0 ||
      earlier->tokens_used * 100 < earlier->token_budget * kFullUsePct) {
    return {asked, std::nullopt};
  }
  const uint64_t raised = asked + asked / 2;
  return {raised, fmt::format(kRaisedHint, earlier->tokens_used * 100 / earlier->token_budget,
                              earlier->token_budget, raised)};
}

// Tokens of the whole files that the capsule's items come from, by their sizes on disk; a file that is not
// there counts 0.
uint64_t whole_file_tokens(const CapsuleContext& context, const ContextCapsule& capsule) {
  if (!context.root) return 0;
  std::set<std::string> files;
  for (const CapsulePivot& pivot : capsule.pivots) files.insert(pivot.file_path);
  for (const CapsuleSupporting& item : capsule.supporting) files.insert(item.file_path);
  uint64_t tokens = 0;
  for (const std::string& file : files) {
    if (auto info = platform::file_info(*context.root / file); info && info->is_regular()) {
      tokens += (info->size + 3) / 4;
    }
  }
  return tokens;
}

TokenBudget account(const CapsuleContext& context, const ContextCapsule& capsule, uint64_t total) {
  TokenBudget budget{.total = total};
  for (const CapsulePivot& pivot : capsule.pivots) budget.used += detail::tokens_of(pivot.content);
  for (const CapsuleSupporting& item : capsule.supporting) budget.used += item.token_count;
  for (const memory::MemoryHit& hit : capsule.memories) budget.used += detail::tokens_of(hit.content);
  for (const memory::ProjectRule& rule : capsule.rules) budget.used += detail::rule_tokens(rule);
  const uint64_t whole = whole_file_tokens(context, capsule);
  budget.saved = whole > budget.used ? whole - budget.used : 0;
  budget.saving_pct = whole == 0 ? 0.0f : static_cast<float>(budget.saved) / static_cast<float>(whole) * 100;
  return budget;
}

}  // namespace

namespace detail {

std::string Build::prose_text(std::string_view text) const {
  if (prose == prose_compress::ProseLevel::None) return std::string(text);
  return prose_compress::rules::compress(text, {.level = prose});
}

}  // namespace detail

ContextCapsule build_capsule(const CapsuleContext& context, const CapsuleRequest& asked, int64_t now) {
  const auto started = time::SteadyClock::now();
  // Every step reads the question, some at a cost past linear: they all see its searched part alone.
  CapsuleRequest request = asked;
  request.query = std::string(utils::searched_part(asked.query));
  const db::GraphDb& db = *context.settings->db;
  const std::string hash = query_hash(request.query);
  auto [total, hint] = budget_for(request, note_follow_up(db, hash, now));

  detail::Build build{.context = context,
                      .request = request,
                      .detail = parser::skeleton::parse_detail_level(request.skeleton_detail),
                      .prose = request.prose_compression
                                   ? prose_compress::rules::parse_level(*request.prose_compression)
                                   : prose_compress::ProseLevel::None};
  ContextCapsule capsule{.feedback_hint = std::move(hint),
                         .intent = std::string(pipeline::classify_intent(request.query))};

  qe::SearchResult found = with_context("capsule search", [&] {
    return qe::search(*context.settings, request.query, request.expansion_terms, kSearchLimit);
  });
  build.nodes_analyzed = found.hits.size();
  std::erase_if(found.hits,
                [&](const qe::ScoredNode& hit) { return detail::excluded_test(build, hit.node); });

  found.hits = detail::fold_file_pool(build, std::move(found.hits));
  detail::Allowance pivot_share{total * kPivotSharePct / 100};
  std::vector<qe::ScoredNode> missed;
  capsule.pivots = detail::make_pivots(build, found.hits, pivot_share, missed);
  detail::Allowance rest{total - (total * kPivotSharePct / 100 - pivot_share.left)};
  // A share of what is left, charged to it once the step has taken what it needs.
  const auto within = [&rest](uint64_t cap, auto step) {
    detail::Allowance share{std::min(cap, rest.left)};
    const uint64_t given = share.left;
    auto taken = step(share);
    rest.left -= given - share.left;
    return taken;
  };
  capsule.memories = within(std::min(total / kMemoryShareDivisor, kMaxMemoryTokens), [&](auto& share) {
    return detail::recall_memories(build, capsule.pivots, share, now);
  });
  capsule.rules = within(kMaxRuleTokens,
                         [&](auto& share) { return detail::applicable_rules(build, capsule.pivots, share); });
  capsule.supporting = detail::make_supporting(build, capsule.pivots, missed, rest);
  capsule.ambiguities = std::move(found.ambiguities);
  capsule.token_budget = account(context, capsule, total);
  capsule.graph_stats = {
      .nodes_analyzed = build.nodes_analyzed,
      .edges_traversed = build.edges_traversed,
      .repos_queried = {context.alias},
      .query_time_ms = static_cast<uint64_t>(
          std::chrono::duration_cast<std::chrono::milliseconds>(time::SteadyClock::now() - started).count())};
  record_feedback(db, {.query_hash = hash,
                       .intent = capsule.intent,
                       .token_budget = total,
                       .tokens_used = capsule.token_budget.used,
                       .pivot_count = capsule.pivots.size(),
                       .supporting_count = capsule.supporting.size(),
                       .created_at = now});
  return capsule;
}

}  // namespace zarn::mcp::capsule
