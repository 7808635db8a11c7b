// The first phase of compressing a session: merging its near-duplicate automatic observations.
#include <fmt/format.h>

#include <map>
#include <optional>
#include <vector>

#include "base/log.hpp"
#include "memory/compression.hpp"
#include "memory/term_maps.hpp"

namespace zarn::memory {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::memory::compression";

struct AutoObservation {
  int64_t id = 0;
  std::string content;  // as it stands after this pass's merges into it
  double confidence = 0;
  utils::TermMap terms;  // as read: merges do not change what later comparisons see
  bool absorbed = false;
};

std::vector<AutoObservation> read_auto_observations(
    db::Connection& connection, std::string_view session_id,
    std::map<std::optional<std::string>, std::vector<size_t>>& groups) {
  auto statement = connection.prepare(
      "SELECT id, content, COALESCE(embedding, ''), category, confidence FROM observations "
      "WHERE session_id = ? AND type = 'auto' AND source IN ('auto_correlate', 'auto_diff') "
      "ORDER BY created_at ASC, id ASC");
  statement.bind(1, session_id);
  std::vector<AutoObservation> rows;
  while (statement.step()) {
    groups[statement.optional_text(3)].push_back(rows.size());
    rows.push_back({statement.integer(0), statement.text(1), statement.is_null(4) ? 0.0 : statement.real(4),
                    term_map_from_json(statement.text_view(2))});
  }
  return rows;
}

// Keeps `into`, the later observation, with both texts, the higher confidence and `from`'s links.
void absorb(db::Connection& connection, AutoObservation& from, AutoObservation& into, float similarity) {
  into.content = fmt::format("{} | Also: {}", into.content, from.content);
  into.confidence = std::max(into.confidence, from.confidence);
  connection.prepare("UPDATE observations SET content = ?, embedding = ?, confidence = ? WHERE id = ?")
      .bind_all(into.content, text_embedding(into.content), into.confidence, into.id)
      .run();
  connection
      .prepare("UPDATE OR IGNORE observation_node_links SET observation_id = ? WHERE observation_id = ?")
      .bind_all(into.id, from.id)
      .run();
  from.absorbed = true;
  log::debug(kLogTarget, "Merged observations {} → {} (similarity={:.2f})", from.id, into.id, similarity);
}

// Merges each observation into the first later one of its group that is similar enough; returns the
// absorbed ones in merge order.
std::vector<int64_t> merge_group(db::Connection& connection, std::vector<AutoObservation>& rows,
                                 const std::vector<size_t>& group) {
  std::vector<int64_t> absorbed;
  for (size_t a = 0; a < group.size(); ++a) {
    AutoObservation& earlier = rows[group[a]];
    if (earlier.absorbed || earlier.terms.empty()) continue;
    for (size_t b = a + 1; b < group.size(); ++b) {
      AutoObservation& later = rows[group[b]];
      if (later.absorbed || later.terms.empty()) continue;
      const float similarity = utils::cosine_similarity(earlier.terms, later.terms);
      if (similarity > kMergeSimilarity) {
        absorb(connection, earlier, later, similarity);
        absorbed.push_back(earlier.id);
        break;
      }
    }
  }
  return absorbed;
}

}  // namespace

int64_t consolidate_auto_observations(const db::GraphDb& db, std::string_view session_id) {
  std::vector<int64_t> absorbed;
  try {
    db::Transaction transaction(db.pool());
    std::map<std::optional<std::string>, std::vector<size_t>> groups;
    std::vector<AutoObservation> rows = read_auto_observations(*transaction, session_id, groups);
    if (rows.size() < 2) return 0;
    for (const auto& [category, group] : groups) {
      for (int64_t id : merge_group(*transaction, rows, group)) absorbed.push_back(id);
    }
    for (int64_t id : absorbed)
      transaction->prepare("DELETE FROM observations WHERE id = ?").bind_all(id).run();
    transaction.commit();
  } catch (const Error& error) {
    log::debug(kLogTarget, "Consolidation of session {} rolled back: {}", session_id, error.what());
    return 0;
  }
  if (!absorbed.empty()) {
    log::info(kLogTarget, "Consolidated {} similar observations in session {}", absorbed.size(), session_id);
  }
  return static_cast<int64_t>(absorbed.size());
}

}  // namespace zarn::memory
