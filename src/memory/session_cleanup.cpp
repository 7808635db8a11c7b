// The retention pass over sessions: idle ones are folded into summaries, long-expired ones deleted.
#include <string>
#include <vector>

#include "base/log.hpp"
#include "memory/compression.hpp"
#include "memory/sessions.hpp"

namespace zarn::memory {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::memory::session";

bool has_sessions_table(const db::GraphDb& db) {
  return db.connection()
      ->prepare("SELECT name FROM sqlite_master WHERE type='table' AND name='sessions'")
      .scalar_text()
      .has_value();
}

std::vector<std::string> idle_sessions(const db::GraphDb& db, int64_t now) {
  auto lease = db.connection();
  auto statement = lease->prepare("SELECT id FROM sessions WHERE status = 'active' AND last_active_at < ?");
  statement.bind(1, now - kSessionIdleSeconds);
  std::vector<std::string> ids;
  while (statement.step()) ids.push_back(statement.text(0));
  return ids;
}

}  // namespace

CleanupCounts cleanup_sessions(const db::GraphDb& db, int64_t now) {
  CleanupCounts counts;
  if (!has_sessions_table(db)) return counts;
  for (const std::string& id : idle_sessions(db, now)) {
    try {
      compress_session(db, id);
      ++counts.compressed;
    } catch (const std::exception& error) {
      log::warn(kLogTarget, "Failed to compress session {}: {}", id, error.what());
    }
  }
  counts.deleted = delete_expired_memory(db, now);
  if (counts.compressed > 0 || counts.deleted > 0) {
    log::info(kLogTarget, "Session cleanup: {} compressed, {} deleted", counts.compressed, counts.deleted);
  }
  return counts;
}

}  // namespace zarn::memory
