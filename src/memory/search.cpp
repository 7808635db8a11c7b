#include "memory/search.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <span>

#include "base/log.hpp"
#include "db/graph_db/fts_query.hpp"
#include "db/graph_db/tokenizer.hpp"
#include "memory/term_maps.hpp"
#include "utils/tfidf.hpp"
#include "utils/words.hpp"

namespace zarn::memory {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::memory::search";

constexpr std::string_view kNoFtsWords = "*";
constexpr size_t kCandidatesPerHit = 5;
constexpr int64_t kSecondsPerDay = 86'400;
constexpr double kRecencyHours = 168;

constexpr float kGraphWeight = 0.15f;
constexpr float kRecencyWeight = 0.2f;
constexpr float kSimilarityWeight = 0.25f;
constexpr float kKeywordWeight = 0.35f;
constexpr float kStalePenalty = 0.3f;

constexpr float kReasonFloor = 0.05f;
constexpr float kRecentFloor = 0.5f;

struct Candidate {
  MemoryHit hit;
  std::string embedding;
  double rank = 0;
};

// Both statements take the filters as parameters 1 to 3, the limit as 4, and the match text and its phrase
// order as 5 and 6. The match text holds each term once, as FTS5's time grows with the square of its
// phrases (a task that repeats its words against a long observation took minutes); `repeat_bm25` ranks it
// exactly as bm25 ranks the text with its repeats.
const std::string& candidate_sql(bool full_text) {
  static constexpr std::string_view kColumns =
      "SELECT o.id, o.session_id, o.content, o.type, COALESCE(o.embedding, '{}'), o.created_at, o.stale, ";
  static constexpr std::string_view kFilters =
      "o.created_at > ?1 AND o.type != 'tool_call' AND (?2 IS NULL OR o.session_id = ?2) "
      "AND (?3 OR o.stale = 0) ";
  static const std::string kNewest =
      fmt::format("{}0.0 AS rank FROM observations o WHERE {}ORDER BY o.created_at DESC, o.id DESC LIMIT ?4",
                  kColumns, kFilters);
  static const std::string kMatching = fmt::format(
      "{}repeat_bm25(observations_fts, ?6) AS score FROM observations_fts fts JOIN observations o "
      "ON o.id = fts.rowid WHERE observations_fts MATCH ?5 AND {}ORDER BY score, o.id LIMIT ?4",
      kColumns, kFilters);
  return full_text ? kMatching : kNewest;
}

// `match` is none for the newest observations.
std::vector<Candidate> read_candidates(const db::GraphDb& db, const std::optional<db::FtsMatch>& match,
                                       int64_t cutoff, const MemorySearchOptions& options,
                                       size_t candidate_limit) {
  auto lease = db.connection();
  auto statement = lease->prepare(candidate_sql(match.has_value()));
  statement.bind_all(cutoff, options.session_filter, options.include_stale ? 1 : 0,
                     static_cast<int64_t>(candidate_limit));
  if (match) statement.bind(5, match->text).bind(6, std::as_bytes(std::span(match->phrase_order)));
  std::vector<Candidate> candidates;
  while (statement.step()) {
    Candidate& c = candidates.emplace_back();
    c.hit.id = statement.integer(0);
    c.hit.session_id = statement.text(1);
    c.hit.content = statement.text(2);
    c.hit.obs_type = statement.text(3);
    c.embedding = statement.text(4);
    c.hit.created_at = statement.integer(5);
    c.hit.stale = statement.integer(6) != 0;
    c.rank = statement.real(7);
  }
  return candidates;
}

// The share of the observation's linked nodes that lie in `context`; 0 when it has none or the read fails.
float graph_overlap(const db::GraphDb& db, int64_t observation_id,
                    const std::set<std::string, std::less<>>& context) {
  try {
    auto lease = db.connection();
    auto statement = lease->prepare("SELECT node_id FROM observation_node_links WHERE observation_id = ?");
    statement.bind(1, observation_id);
    size_t linked = 0;
    size_t shared = 0;
    while (statement.step()) {
      ++linked;
      if (context.contains(statement.text_view(0))) ++shared;
    }
    return linked == 0 ? 0.0f : std::min(1.0f, static_cast<float>(shared) / static_cast<float>(linked));
  } catch (const Error&) {
    return 0.0f;
  }
}

std::string reason(float keyword, float similarity, float recency, float graph, bool stale) {
  std::vector<std::string> parts;
  if (keyword > kReasonFloor) parts.push_back(fmt::format("keyword match ({:.2f})", keyword));
  if (similarity > kReasonFloor) parts.push_back(fmt::format("semantic similarity ({:.2f})", similarity));
  if (recency > kRecentFloor) parts.emplace_back("recent");
  if (graph > kReasonFloor) parts.push_back(fmt::format("same code context ({:.2f})", graph));
  if (stale) parts.emplace_back("stale (code changed)");
  if (parts.empty()) return "general relevance";
  return fmt::format("{}", fmt::join(parts, ", "));
}

}  // namespace

std::vector<MemoryHit> search_observations(const db::GraphDb& db, std::string_view query,
                                           const std::vector<std::string>& context_ids,
                                           const MemorySearchOptions& options, size_t limit, int64_t now) {
  query = utils::searched_part(query);
  std::optional<db::FtsMatch> match;
  if (!query.empty()) {
    match = db::fts_and_match(query, false);
    if (match->text == kNoFtsWords) return {};  // no word to match: nothing can
  }
  const int64_t cutoff = options.time_range_days ? now - *options.time_range_days * kSecondsPerDay : 0;
  std::vector<Candidate> candidates =
      read_candidates(db, match, cutoff, options, std::max(kCandidatesPerHit * limit, kMinCandidates));

  const utils::TermMap query_map = term_frequencies(db::tokenize(query));
  const std::set<std::string, std::less<>> context(context_ids.begin(), context_ids.end());
  double best_rank = 0;
  for (const Candidate& c : candidates) {
    if (c.rank < 0) best_rank = std::max(best_rank, -c.rank);
  }

  std::vector<MemoryHit> hits;
  hits.reserve(candidates.size());
  for (Candidate& c : candidates) {
    const auto keyword = static_cast<float>(c.rank < 0 && best_rank > 0 ? -c.rank / best_rank : 0.0);
    const float similarity = utils::cosine_similarity(query_map, term_map_from_json(c.embedding));
    const auto recency =
        static_cast<float>(std::exp(static_cast<double>(now - c.hit.created_at) / -3600.0 / kRecencyHours));
    const float graph = context.empty() ? 0.0f : graph_overlap(db, c.hit.id, context);
    c.hit.score = kGraphWeight * graph +
                  (kRecencyWeight * recency + (kSimilarityWeight * similarity + kKeywordWeight * keyword)) -
                  (c.hit.stale ? kStalePenalty : 0.0f);
    c.hit.why = reason(keyword, similarity, recency, graph, c.hit.stale);
    hits.push_back(std::move(c.hit));
  }
  std::stable_sort(hits.begin(), hits.end(),
                   [](const MemoryHit& a, const MemoryHit& b) { return a.score > b.score; });
  if (hits.size() > limit) hits.resize(limit);
  log::debug(kLogTarget, "Memory search for '{}': {} candidates, {} results", query, candidates.size(),
             hits.size());
  return hits;
}

}  // namespace zarn::memory
