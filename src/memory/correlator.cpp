#include "memory/correlator.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <vector>

#include "base/log.hpp"
#include "db/sqlite/like.hpp"
#include "memory/observations.hpp"

namespace zarn::memory {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::memory::correlator";

constexpr size_t kSummariesShown = 5;
constexpr double kMatchedConfidence = 0.7;
constexpr double kUnmatchedConfidence = 0.5;
constexpr double kDiffConfidenceBonus = 0.1;

struct FileChange {
  int64_t id = 0;
  std::string file_path;
  std::string change_type;
  int64_t detected_at = 0;
  std::optional<std::string> session_id;
  std::string repo_alias;
};

struct ToolCall {
  std::string tool_name;
  std::optional<std::string> target_fqn;
};

struct Difference {
  std::string symbol_fqn;
  std::string summary;
};

std::vector<FileChange> uncorrelated_changes(const db::GraphDb& db) {
  auto lease = db.connection();
  auto statement = lease->prepare(
      "SELECT id, file_path, change_type, detected_at, session_id, repo_alias FROM file_changes "
      "WHERE correlated = 0 ORDER BY detected_at ASC, id ASC LIMIT ?");
  statement.bind(1, kChangesPerPass);
  std::vector<FileChange> changes;
  while (statement.step()) {
    changes.push_back({statement.integer(0), statement.text(1), statement.text(2), statement.integer(3),
                       statement.optional_text(4), statement.text(5)});
  }
  return changes;
}

// The latest call on the changed file, or on a symbol whose fqn starts with its path, within the window.
std::optional<ToolCall> causing_call(const db::GraphDb& db, const FileChange& change) {
  auto lease = db.connection();
  auto statement = lease->prepare(
      "SELECT tool_name, target_fqn FROM tool_call_log WHERE (target_file = ?1 OR target_fqn LIKE ?4 ESCAPE "
      "'\\') "
      "AND created_at BETWEEN ?2 AND ?3 ORDER BY created_at DESC, id DESC LIMIT 1");
  statement.bind_all(change.file_path, change.detected_at - kCallWindowSeconds, change.detected_at,
                     db::like_prefix(change.file_path));
  if (!statement.step()) return std::nullopt;
  return ToolCall{statement.text(0), statement.optional_text(1)};
}

std::vector<Difference> differences(const db::GraphDb& db, int64_t file_change_id) {
  auto lease = db.connection();
  auto statement =
      lease->prepare("SELECT symbol_fqn, summary FROM ast_diffs WHERE file_change_id = ? ORDER BY id");
  statement.bind(1, file_change_id);
  std::vector<Difference> found;
  while (statement.step()) found.push_back({statement.text(0), statement.text(1)});
  return found;
}

// "after tool(fqn) — summary; summary" or "after tool — modified src/a.rs", either part alone when the
// other is missing.
std::string describe(const std::optional<ToolCall>& call, const std::vector<Difference>& diffs,
                     const FileChange& change) {
  std::vector<std::string> parts;
  if (call) {
    const bool has_fqn = call->target_fqn && !call->target_fqn->empty();
    parts.push_back(has_fqn ? fmt::format("after {}({})", call->tool_name, *call->target_fqn)
                            : fmt::format("after {}", call->tool_name));
  }
  if (!diffs.empty()) {
    std::vector<std::string_view> summaries;
    for (size_t i = 0; i < diffs.size() && i < kSummariesShown; ++i) summaries.push_back(diffs[i].summary);
    parts.push_back(fmt::format("{}", fmt::join(summaries, "; ")));
  } else {
    parts.push_back(change.change_type + " " + change.file_path);
  }
  return fmt::format("{}", fmt::join(parts, " — "));
}

void upsert_background_session(const db::GraphDb& db, int64_t now) {
  db.connection()
      ->prepare(
          "INSERT INTO sessions (id, agent_name, started_at, last_active_at, status) "
          "VALUES (?1, 'background', ?2, ?2, 'active') ON CONFLICT(id) DO UPDATE SET last_active_at = ?2")
      .bind_all(kBackgroundSession, now)
      .run();
}

bool is_foreign_key_failure(const Error& error) {
  const std::string_view message = error.what();
  return message.find("FOREIGN KEY") != std::string_view::npos ||
         message.find("foreign key") != std::string_view::npos;
}

void count_foreign_key_failure(const db::GraphDb& db, const Error& error) {
  const uint64_t failures = ++fk_error_count;
  log::warn(kLogTarget, "FK constraint error in correlator ({}): {}", failures, error.what());
  if (failures < kFkErrorsBeforeRebuild) return;
  log::warn(kLogTarget, "Too many FK errors — rebuilding observation tables");
  int64_t cleaned = 0;
  try {
    cleaned = rebuild_observation_tables(db);
  } catch (const Error&) {
    // The rebuild is a repair attempt; the next failures try again.
  }
  log::info(kLogTarget, "Rebuilt observation tables: {} orphaned rows cleaned", cleaned);
  fk_error_count = 0;
}

// True when an observation was stored. Throws what ends the pass.
bool correlate(const db::GraphDb& db, const FileChange& change, int64_t now) {
  const std::optional<ToolCall> call = causing_call(db, change);
  const std::vector<Difference> diffs = differences(db, change.id);
  if (!call && diffs.empty()) return false;
  const std::string content = describe(call, diffs, change);
  if (content.empty()) return false;  // only when every summary is empty

  std::vector<std::string_view> fqns;
  for (const Difference& diff : diffs) fqns.push_back(diff.symbol_fqn);
  const std::optional<std::string_view> category =
      categorize(content, fmt::format("{}", fmt::join(fqns, " ")));
  if (!change.session_id) upsert_background_session(db, now);
  const double confidence =
      (call ? kMatchedConfidence : kUnmatchedConfidence) + (diffs.empty() ? 0.0 : kDiffConfidenceBonus);

  int64_t observation_id = 0;
  try {
    observation_id =
        insert_observation(db, {.session_id = change.session_id.value_or(std::string(kBackgroundSession)),
                                .type = "auto",
                                .content = content,
                                .file_paths = {change.file_path},
                                .created_at = now,
                                .source = call ? "auto_correlate" : "auto_diff",
                                .confidence = confidence,
                                .category = category ? std::optional<std::string>(*category) : std::nullopt,
                                .file_change_id = change.id});
  } catch (const Error& error) {
    if (!is_foreign_key_failure(error)) throw;
    count_foreign_key_failure(db, error);
    return false;
  }
  for (const Difference& diff : diffs) {
    try {
      link_observation(db, observation_id, diff.symbol_fqn, change.repo_alias);
    } catch (const Error&) {
      // A missing link only weakens the graph signal of memory search.
    }
  }
  return true;
}

}  // namespace

void mark_correlated(const db::GraphDb& db, int64_t file_change_id) {
  try {
    db.connection()
        ->prepare("UPDATE file_changes SET correlated = 1 WHERE id = ?")
        .bind_all(file_change_id)
        .run();
  } catch (const Error&) {
    // Read again by the next pass, which then correlates it once more.
  }
}

int64_t correlate_file_changes(const db::GraphDb& db, int64_t now) {
  const std::vector<FileChange> changes = uncorrelated_changes(db);
  int64_t created = 0;
  for (const FileChange& change : changes) {
    if (correlate(db, change, now)) ++created;
    mark_correlated(db, change.id);
  }
  if (created > 0) {
    log::info(kLogTarget, "Correlator: created {} auto-observations from {} file changes", created,
              changes.size());
  }
  return created;
}

}  // namespace zarn::memory
