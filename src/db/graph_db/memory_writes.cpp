#include "db/graph_db/memory_writes.hpp"

#include <algorithm>

#include "base/log.hpp"
#include "db/graph_db/query_internal.hpp"

namespace zarn::db {
namespace {

constexpr std::string_view kStalenessLogTarget = "zarn_core_lib::memory::staleness";
constexpr size_t kStaleIdsPerStatement = 100;

}  // namespace

int64_t mark_observations_stale(const GraphDb& db, const std::vector<std::string>& node_ids,
                                std::string_view repo_alias) {
  int64_t changed = 0;
  auto lease = db.connection();
  for (size_t first = 0; first < node_ids.size(); first += kStaleIdsPerStatement) {
    const size_t count = std::min(kStaleIdsPerStatement, node_ids.size() - first);
    const std::vector<std::string> chunk(node_ids.begin() + static_cast<ptrdiff_t>(first),
                                         node_ids.begin() + static_cast<ptrdiff_t>(first + count));
    auto statement = lease->prepare(
        "UPDATE observations SET stale = 1 WHERE stale = 0 AND id IN "
        "(SELECT observation_id FROM observation_node_links WHERE repo_alias = ? AND node_id IN (" +
        placeholders(count) + "))");
    statement.bind(1, repo_alias);
    bind_each(statement, 2, chunk);
    changed += statement.run();
  }
  if (changed > 0) {
    log::info(kStalenessLogTarget, "{} observations marked stale due to {} node changes in repo '{}'",
              changed, node_ids.size(), repo_alias);
  }
  return changed;
}

std::string_view ast_diff_kind_name(AstDiffKind kind) {
  switch (kind) {
    case AstDiffKind::added:
      return "added";
    case AstDiffKind::removed:
      return "removed";
    case AstDiffKind::signature_changed:
      return "signature_changed";
    case AstDiffKind::body_changed:
      return "body_changed";
    case AstDiffKind::visibility_changed:
      return "visibility_changed";
    case AstDiffKind::renamed:
      return "renamed";
  }
  return "added";
}

int64_t insert_ast_diffs(const GraphDb& db, int64_t file_change_id, const std::vector<AstDiff>& diffs) {
  const int64_t now = unix_now();
  int64_t written = 0;
  auto lease = db.connection();
  for (const AstDiff& diff : diffs) {
    lease
        ->prepare(
            "INSERT INTO ast_diffs (file_change_id, symbol_fqn, diff_type, summary, old_snippet, "
            "new_snippet, "
            "detected_at)\n    VALUES (?, ?, ?, ?, ?, ?, ?)")
        .bind_all(file_change_id, diff.symbol_fqn, ast_diff_kind_name(diff.diff_type), diff.summary,
                  diff.old_snippet, diff.new_snippet, now)
        .run();
    ++written;
  }
  return written;
}

}  // namespace zarn::db
