#include "db/graph_db/lineage.hpp"

#include "db/graph_db/query_internal.hpp"

namespace zarn::db {

std::optional<double> get_churn_score(const GraphDb& db, std::string_view file_path) {
  auto lease = db.connection();
  auto statement =
      lease->prepare("SELECT churn_score FROM file_lineage WHERE file_path = ?").bind_all(file_path);
  if (!statement.step()) return std::nullopt;
  return statement.real(0);
}

std::vector<CoupledFile> get_coupled_files(const GraphDb& db, std::string_view file_path) {
  auto lease = db.connection();
  auto statement = lease
                       ->prepare(
                           "SELECT file_b AS coupled, coupling_score FROM co_change_edges WHERE file_a = ?\n"
                           "UNION ALL\n"
                           "SELECT file_a AS coupled, coupling_score FROM co_change_edges WHERE file_b = ?\n"
                           "ORDER BY coupling_score DESC, coupled\n"
                           "LIMIT 20")
                       .bind_all(file_path, file_path);
  std::vector<CoupledFile> files;
  while (statement.step()) files.push_back({statement.text(0), statement.real(1)});
  return files;
}

int64_t upsert_file_lineage(const GraphDb& db,
                            const std::unordered_map<std::string, LineageRecord>& records) {
  const int64_t now = unix_now();
  int64_t written = 0;
  auto lease = db.connection();
  for (const auto& [key, r] : records) {
    lease
        ->prepare(
            "INSERT OR REPLACE INTO file_lineage\n"
            "(file_path, commit_count, churn_score, last_author, last_commit_ts, updated_at)\n"
            "VALUES (?, ?, ?, ?, ?, ?)")
        .bind_all(r.file_path, r.commit_count, r.churn_score, r.last_author, r.last_commit_ts, now)
        .run();
    ++written;
  }
  return written;
}

int64_t upsert_co_change_edge(const GraphDb& db, const std::vector<CoChangePair>& pairs) {
  const int64_t now = unix_now();
  int64_t written = 0;
  auto lease = db.connection();
  for (const CoChangePair& p : pairs) {
    lease
        ->prepare(
            "INSERT OR REPLACE INTO co_change_edges\n"
            "(file_a, file_b, coupling_score, shared_commits, updated_at)\n"
            "VALUES (?, ?, ?, ?, ?)")
        .bind_all(p.file_a, p.file_b, p.coupling_score, p.shared_commits, now)
        .run();
    ++written;
  }
  return written;
}

}  // namespace zarn::db
