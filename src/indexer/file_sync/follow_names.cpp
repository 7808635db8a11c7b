#include "indexer/file_sync/follow_names.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "base/log.hpp"
#include "indexer/call_resolver/call_resolver.hpp"
#include "indexer/import_reconcile.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::incremental";

// Files that an import names by their folder rather than by themselves.
constexpr std::array<std::string_view, 5> kFolderFiles = {"__init__", "index", "mod", "lib", "main"};

// Texts of which an import of the file holds at least one: its stem, and its folder's name where the folder
// stands for it.
void add_needles(const NameChange& change, std::vector<std::string>& needles) {
  const fs::path path(change.relative_path);
  const std::string stem = path.stem().string();
  needles.push_back(stem);
  const bool by_folder =
      change.language == "go" || std::ranges::find(kFolderFiles, stem) != kFolderFiles.end();
  if (by_folder && path.has_parent_path()) needles.push_back(path.parent_path().filename().string());
}

void add_unique(std::vector<std::string>& list, const std::vector<std::string>& more) {
  list.insert(list.end(), more.begin(), more.end());
  std::ranges::sort(list);
  list.erase(std::unique(list.begin(), list.end()), list.end());
}

}  // namespace

uint64_t follow_name_changes(const IncrementalIndexer& indexer, const std::vector<NameChange>& changes) {
  call_resolver::CallerScope scope{.root = indexer.root()};
  std::vector<std::string> needles;
  for (const NameChange& change : changes) {
    if (change.names.empty()) continue;
    scope.files.push_back(change.relative_path);
    scope.languages.push_back(change.language);
    add_unique(scope.names, change.names);
    if (change.reachable_anew) add_needles(change, needles);
  }
  if (scope.files.empty()) return 0;
  try {
    const ReachedImports reached =
        reconcile_imports_reaching(indexer.db(), indexer.rules(), needles, scope.files);
    add_unique(scope.files, reached.files);
    return reached.edges + call_resolver::CallResolver(indexer.db()).rescan_callers(scope);
  } catch (const std::exception& e) {
    log::warn(kLogTarget, "Could not resolve again the calls into {} changed file(s): {}", changes.size(),
              e.what());
    return 0;
  }
}

}  // namespace zarn::indexer::incremental
