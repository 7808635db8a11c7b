#include "indexer/manifest.hpp"

#include <fmt/core.h>

#include "base/json.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "db/graph_db/stats.hpp"
#include "indexer/zarn_files.hpp"
#include "utils/git.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::incremental";

Json file_hashes(const db::GraphDb& db) {
  Json hashes = Json::object();
  auto lease = db.connection();
  db::Statement rows = lease->prepare("SELECT file_path, blake3_hash FROM file_cache ORDER BY file_path");
  while (rows.step()) hashes[rows.text(0)] = rows.text(1);
  return hashes;
}

// Nodes and CALLS edges by the language of their node; null when they cannot be counted.
Json languages(const db::GraphDb& db) {
  try {
    Json languages = Json::object();
    auto lease = db.connection();
    db::Statement nodes =
        lease->prepare("SELECT language, COUNT(*) FROM nodes WHERE language IS NOT NULL GROUP BY language");
    while (nodes.step()) languages[nodes.text(0)] = {{"calls", 0}, {"nodes", nodes.integer(1)}};
    db::Statement calls = lease->prepare(
        "SELECT ns.language, COUNT(*) FROM edges e\n"
        "               JOIN nodes ns ON ns.id = e.source_id\n"
        "               WHERE e.type = 'CALLS' AND ns.language IS NOT NULL\n"
        "               GROUP BY ns.language");
    while (calls.step()) {
      auto language = languages.find(calls.text(0));
      if (language != languages.end()) (*language)["calls"] = calls.integer(1);
    }
    return languages;
  } catch (const Error&) {
    return nullptr;
  }
}

std::string head_or_empty(const fs::path& root) {
  try {
    return git_head_commit(root);
  } catch (const Error&) {
    return "";
  }
}

}  // namespace

void write_manifest(const IncrementalIndexer& indexer) {
  const db::GraphDb& db = indexer.db();
  const db::IndexStats stats = db::get_stats(db);
  std::string commit = head_or_empty(indexer.root());
  Json hashes = file_hashes(db);
  const size_t hash_count = hashes.size();
  Json manifest{{"file_hashes", std::move(hashes)},
                {"indexed_at_commit", std::move(commit)},
                {"indexed_at_timestamp", time::format_rfc3339_utc(time::SystemClock::now())},
                {"languages", languages(db)},
                {"schema_version", kManifestSchemaVersion},
                {"stats",
                 {{"total_edges", stats.edge_count},
                  {"total_files", stats.file_count},
                  {"total_nodes", stats.node_count}}},
                {"zarn_version", kZarnVersion}};
  write_zarn_file(indexer.root(), kManifestFile, manifest);
  log::info(kLogTarget, "Manifest written: {} file hashes", hash_count);
}

std::string git_head_commit(const fs::path& root) {
  platform::Command command = utils::git_command();
  command.argv.insert(command.argv.end(), {"rev-parse", "HEAD"});
  command.cwd = root;
  platform::ProcessResult result;
  try {
    result = platform::run(command);
  } catch (Error& e) {
    throw std::move(e).context("Failed to run `git rev-parse HEAD`");
  }
  if (!result.success()) {
    throw Error::format("git rev-parse HEAD failed in {}: {}", root.string(),
                        text::trim(text::to_valid_utf8(result.err)));
  }
  std::string commit(text::trim(text::to_valid_utf8(result.out)));
  if (commit.empty()) throw Error("git rev-parse HEAD returned no commit");
  return commit;
}

}  // namespace zarn::indexer::incremental
