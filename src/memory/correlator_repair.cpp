// The correlator's other two writes: anti-pattern observations and the repair of orphaned memory rows.
#include <array>

#include "base/log.hpp"
#include "memory/correlator.hpp"
#include "memory/observations.hpp"

namespace zarn::memory {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::memory::correlator";
constexpr double kAntiPatternConfidence = 0.8;

// Observations first: its deletions orphan the links of the last statement.
constexpr std::array<std::string_view, 4> kOrphanDeletes{
    "DELETE FROM observations WHERE session_id NOT IN (SELECT id FROM sessions)",
    "DELETE FROM file_changes WHERE session_id IS NOT NULL AND session_id NOT IN (SELECT id FROM sessions)",
    "DELETE FROM ast_diffs WHERE file_change_id NOT IN (SELECT id FROM file_changes)",
    "DELETE FROM observation_node_links WHERE observation_id NOT IN (SELECT id FROM observations)",
};

}  // namespace

void insert_anti_pattern(const db::GraphDb& db, std::string_view session_id, std::string_view content,
                         std::string_view type, std::string_view source, int64_t created_at) {
  insert_observation(db, {.session_id = std::string(session_id),
                          .type = std::string(type),
                          .content = std::string(content),
                          .created_at = created_at,
                          .source = std::string(source),
                          .confidence = kAntiPatternConfidence,
                          .category = "anti_pattern"});
}

int64_t rebuild_observation_tables(const db::GraphDb& db) {
  auto lease = db.connection();
  int64_t deleted = 0;
  for (std::string_view sql : kOrphanDeletes) deleted += lease->prepare(sql).run();
  if (deleted > 0) log::info(kLogTarget, "rebuild_observation_tables: cleaned {} orphaned rows", deleted);
  return deleted;
}

}  // namespace zarn::memory
