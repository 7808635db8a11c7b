#include "indexer/manifest.hpp"

#include <fmt/core.h>

#include <optional>
#include <vector>

#include "base/json.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "db/graph_db/stats.hpp"
#include "indexer/zarn_files.hpp"
#include "platform/fs.hpp"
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

bool git_says_yes(const fs::path& root, std::vector<std::string> args) {
  platform::Command command = utils::git_command();
  command.argv.insert(command.argv.end(), std::make_move_iterator(args.begin()),
                      std::make_move_iterator(args.end()));
  command.cwd = root;
  try {
    return platform::run(command).success();
  } catch (const Error&) {
    return false;
  }
}

const std::string& manifest_relative() {
  static const std::string path = (fs::path(kZarnFolder) / kManifestFile).string();
  return path;
}

// Outside a repository, or where git cannot start, nothing is tracked.
bool tracked_by_git(const fs::path& root) {
  return git_says_yes(root, {"ls-files", "--error-unmatch", "--", manifest_relative()});
}

// A new file there would not show in `git status`: git ignores it, or there is no repository.
bool hidden_from_git(const fs::path& root) {
  return git_says_yes(root, {"check-ignore", "-q", "--", manifest_relative()}) ||
         !git_says_yes(root, {"rev-parse", "--git-dir"});
}

bool may_write(const fs::path& root, ManifestWrite who, bool exists) {
  if (who == ManifestWrite::staged) return true;
  if (tracked_by_git(root)) return false;
  return exists || who == ManifestWrite::untracked || hidden_from_git(root);
}

// The content apart from the time of writing.
Json timeless(Json manifest) {
  if (manifest.is_object()) manifest.erase("indexed_at_timestamp");
  return manifest;
}

// None for a file that is missing, unreadable or no JSON: it is written again.
std::optional<Json> read_timeless(const fs::path& path) {
  try {
    const std::optional<std::string> text = platform::read_regular_file(path);
    if (!text) return std::nullopt;
    return timeless(json::parse(*text));
  } catch (const std::exception&) {
    return std::nullopt;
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

void write_manifest(const IncrementalIndexer& indexer, ManifestWrite who) {
  const fs::path path = indexer.root() / kZarnFolder / kManifestFile;
  const std::optional<Json> old = read_timeless(path);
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
                  {"total_folder_imports", stats.folder_import_count},
                  {"total_nodes", stats.node_count}}},
                {"zarn_version", kZarnVersion}};
  if (!may_write(indexer.root(), who, fs::exists(path))) {
    log::debug(kLogTarget, "Manifest left as git tracks or hides it");
    return;
  }
  if (old && *old == timeless(manifest)) {
    log::debug(kLogTarget, "Manifest unchanged: {} file hashes", hash_count);
    return;
  }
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
