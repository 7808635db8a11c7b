#pragma once
// Derives the CALLS edges that no parser records: language-server relations copied into the graph, calls
// read out of the bodies of callables, PHP hook callbacks and Razor markup handlers. The indexer runs these
// passes after it has stored the files of a full index, a checkout sync or a derived-data refresh. They only
// ever add edges, so running them again over an unchanged index adds nothing; a sync that changed some
// files' names has the callers that may resolve differently now scanned again instead.
//
// Make one `CallResolver` for each round of passes and drop it after: the callables are read from the index
// on first need and kept for the object's life, so that the three passes read them once. Use it from one
// thread, outside any open transaction; the body scan fans out to worker threads of its own.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "db/graph_db/graph_db.hpp"
#include "db/records.hpp"

namespace zarn::indexer::call_resolver {

namespace fs = std::filesystem;

struct CallResolverIndexes;

// The callers whose edges a sync must compute again after it changed the names of some files.
struct CallerScope {
  std::vector<std::string> files;      // every callable in them
  std::vector<std::string> names;      // and every other callable whose body names one of these
  std::vector<std::string> languages;  // of the files: PHP and Razor run their callback passes again
  fs::path root;
};

class CallResolver {
public:
  // `root` is the repository's folder, whose files' imports tell package qualifiers from receivers and
  // whose Go files' build lines tell the systems they are built for; with none, qualified calls go by name
  // alone and Go files by their names.
  explicit CallResolver(const db::GraphDb& db, fs::path root = {}) : db_(db), root_(std::move(root)) {}

  // Copies the language-server edges in, then scans every callable body. Returns the number of CALLS edge
  // rows stored (rows already present add none). Throws `Error` when the
  // callables cannot be read, an fqn lookup fails or the write fails; language-server, import and
  // container failures only weaken the result.
  size_t run();
  // The entry point of the derived-data refresh: the same pass as `run`.
  size_t run_for_refresh() { return run(); }

  // Replaces the scanned CALLS edges of the callers in `scope` with what a scan finds now, on this thread,
  // in one transaction that joins the caller's; language-server edges are copied in first, as `run` does.
  // Returns the edges handed to the index. Throws as `run` does.
  size_t rescan_callers(const CallerScope& scope);

  // Writes each `lsp_edges` row whose two ends resolve to two nodes not yet joined by any edge; returns the
  // rows written, ignored duplicates included. Throws `Error` on a failed read or write.
  size_t integrate_lsp_edges();

  // Edges from the code that registers a PHP hook callback to the callback, and from the code that fires
  // the hook to every callback registered for it. Reads the PHP files under `root`. Returns the edge rows
  // stored; throws `Error` when the callables cannot be read or the write fails.
  size_t resolve_hook_wiring(const fs::path& root);

  // Edges from each Razor component to the handler methods its markup binds. Reads the Razor files under
  // `root`. Returns and throws as `resolve_hook_wiring` does.
  size_t resolve_razor_bindings(const fs::path& root);

private:
  // Every callable with a body, by file, then start line, then fqn.
  const std::vector<db::Node>& callables();
  // The tables of a scan of the `callers` (positions in `callables()`), with the imports of their files
  // read under `root` (none when it is empty).
  CallResolverIndexes indexes(const fs::path& root, const std::vector<size_t>& callers);
  // Positions in `callables()`.
  std::vector<size_t> callers_in_scope(const CallerScope& scope);

  const db::GraphDb& db_;
  const fs::path root_;
  std::optional<std::vector<db::Node>> callables_;
};

}  // namespace zarn::indexer::call_resolver
