// The anti-pattern pass of the correlator: dead ends and file thrashing of the active session.
#include <fmt/format.h>

#include <string>
#include <vector>

#include "base/log.hpp"
#include "memory/correlator.hpp"
#include "shield/mask.hpp"

namespace zarn::memory {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::memory::correlator";
constexpr std::string_view kType = "error";
constexpr std::string_view kSource = "auto_pattern";

// Every symbol that the session added and then removed in a strictly later change, once, by its first
// removal.
std::vector<std::string> dead_ends(const db::GraphDb& db, std::string_view session_id) {
  auto lease = db.connection();
  auto statement = lease->prepare(
      "SELECT a1.symbol_fqn FROM ast_diffs a1 JOIN file_changes fc1 ON a1.file_change_id = fc1.id "
      "JOIN ast_diffs a2 ON a1.symbol_fqn = a2.symbol_fqn "
      "JOIN file_changes fc2 ON a2.file_change_id = fc2.id "
      "WHERE fc1.session_id = ?1 AND fc2.session_id = ?1 AND a1.diff_type = 'added' "
      "AND a2.diff_type = 'removed' AND fc2.detected_at > fc1.detected_at "
      "GROUP BY a1.symbol_fqn ORDER BY MIN(fc2.detected_at), a1.symbol_fqn");
  statement.bind(1, session_id);
  std::vector<std::string> fqns;
  while (statement.step()) fqns.push_back(statement.text(0));
  return fqns;
}

struct Thrashing {
  std::string file_path;
  int64_t changes = 0;
};

std::vector<Thrashing> thrashing_files(const db::GraphDb& db, std::string_view session_id, int64_t cutoff) {
  auto lease = db.connection();
  auto statement = lease->prepare(
      "SELECT file_path, COUNT(*) AS cnt FROM file_changes WHERE session_id = ? AND detected_at > ? "
      "GROUP BY file_path HAVING cnt >= ? ORDER BY file_path LIMIT ?");
  statement.bind_all(session_id, cutoff, kThrashingChanges, kAntiPatternsPerKind);
  std::vector<Thrashing> files;
  while (statement.step()) files.push_back({statement.text(0), statement.integer(1)});
  return files;
}

// Texts are stored masked, so they are compared masked, case and all.
bool has_dead_end(const db::GraphDb& db, std::string_view session_id, std::string_view masked) {
  return db.connection()
      ->prepare("SELECT id FROM observations WHERE session_id = ? AND source = ? AND content = ? LIMIT 1")
      .bind_all(session_id, kSource, masked)
      .scalar_integer()
      .has_value();
}

bool has_recent_report(const db::GraphDb& db, std::string_view session_id, std::string_view masked_prefix,
                       int64_t since) {
  return db.connection()
      ->prepare(
          "SELECT id FROM observations WHERE session_id = ? AND source = ? AND instr(content, ?) = 1 "
          "AND created_at > ? LIMIT 1")
      .bind_all(session_id, kSource, masked_prefix, since)
      .scalar_integer()
      .has_value();
}

uint64_t record_dead_ends(const db::GraphDb& db, std::string_view session_id, int64_t now) {
  uint64_t written = 0;
  for (const std::string& fqn : dead_ends(db, session_id)) {
    if (written == kAntiPatternsPerKind) break;
    const std::string content = fmt::format("dead-end: `{}` was added then removed in this session", fqn);
    if (has_dead_end(db, session_id, shield::mask_secrets(content))) continue;
    insert_anti_pattern(db, session_id, content, kType, kSource, now);
    ++written;
  }
  return written;
}

uint64_t record_thrashing(const db::GraphDb& db, std::string_view session_id, int64_t now) {
  constexpr std::string_view kCountFollows = "` modified ";
  const int64_t cutoff = now - kThrashingWindowSeconds;
  uint64_t written = 0;
  for (const Thrashing& file : thrashing_files(db, session_id, cutoff)) {
    const std::string content =
        fmt::format("thrashing: `{}` modified {} times in 5 minutes", file.file_path, file.changes);
    // The report of the same whole path, with any count.
    std::string prefix = shield::mask_secrets(content);
    if (const size_t at = prefix.rfind(kCountFollows); at != std::string::npos) {
      prefix.resize(at + kCountFollows.size());
    }
    if (has_recent_report(db, session_id, prefix, cutoff)) continue;
    insert_anti_pattern(db, session_id, content, kType, kSource, now);
    ++written;
  }
  return written;
}

}  // namespace

uint64_t detect_anti_patterns(const db::GraphDb& db, std::string_view session_id, int64_t now) {
  uint64_t written = record_dead_ends(db, session_id, now);  // a failure here skips the thrashing files
  written += record_thrashing(db, session_id, now);
  if (written > 0) log::debug(kLogTarget, "Detected {} anti-patterns for session {}", written, session_id);
  return written;
}

}  // namespace zarn::memory
