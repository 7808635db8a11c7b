#include "memory/observations.hpp"

#include "base/json.hpp"
#include "memory/term_maps.hpp"
#include "shield/mask.hpp"

namespace zarn::memory {

int64_t insert_observation(const db::GraphDb& db, const NewObservation& observation) {
  const std::string content = shield::mask_secrets(observation.content);
  auto lease = db.connection();
  lease
      ->prepare(
          "INSERT INTO observations (session_id, type, content, embedding, file_paths, created_at, source, "
          "confidence, category, file_change_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
      .bind_all(observation.session_id, observation.type, content, text_embedding(content),
                json::compact(Json(observation.file_paths)), observation.created_at, observation.source,
                observation.confidence, observation.category, observation.file_change_id)
      .run();
  return lease->last_insert_rowid();
}

void link_observation(const db::GraphDb& db, int64_t observation_id, std::string_view node_id,
                      std::string_view repo_alias) {
  db.connection()
      ->prepare(
          "INSERT OR IGNORE INTO observation_node_links (observation_id, node_id, repo_alias) VALUES (?, ?, "
          "?)")
      .bind_all(observation_id, node_id, repo_alias)
      .run();
}

void count_observation(const db::GraphDb& db, std::string_view session_id) {
  db.connection()
      ->prepare("UPDATE sessions SET observation_count = observation_count + 1 WHERE id = ?")
      .bind_all(session_id)
      .run();
}

}  // namespace zarn::memory
