#pragma once
// Import resolution for one workspace root: from the module text of an import statement to the file or
// folder it stands for, and from there to IMPORTS edges onto the stored nodes that the import reaches.
// Module paths come from the file system and the project hints only; edges look their targets up in the
// index and write nothing. Any thread may use a `SymbolResolver` at once: it is read-only but for the
// memo of its probes, which a mutex guards.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/graph_db/graph_db.hpp"
#include "db/records.hpp"
#include "indexer/hints.hpp"
#include "parser/parse_result.hpp"

namespace zarn::indexer::symbol_resolver {

namespace fs = std::filesystem;

inline constexpr float kNamedImportConfidence = 1.0f;
inline constexpr float kFileImportConfidence = 0.8f;
inline constexpr float kDirectoryImportConfidence = 0.7f;

namespace detail {
struct ProbeMemo;
}

// Everything resolution needs for one root: the root, its hints, loaded once when the resolver is built,
// and the index. It remembers what each file-system probe and each module answered, so build one for a
// batch of files and drop it afterwards: files that appear meanwhile are not seen.
class SymbolResolver {
public:
  SymbolResolver(fs::path root, const db::GraphDb& db);
  SymbolResolver(fs::path root, hints::ProjectHints hints, const db::GraphDb& db);
  SymbolResolver(SymbolResolver&&) noexcept;
  ~SymbolResolver();

  const fs::path& root() const { return root_; }
  const hints::ProjectHints& hints() const { return hints_; }
  const db::GraphDb& db() const { return *db_; }

  // `resolve_module_path` for this root, remembered by module and importing folder.
  std::optional<fs::path> module_path(std::string_view module, std::string_view file_path) const;
  // The ids of a stored file's exported nodes, by start line, remembered: a module that many files import
  // is read once a batch.
  std::vector<std::string> exported_node_ids(const std::string& relative_file) const;
  // Whether the path is a folder, remembered.
  bool is_folder(const fs::path& path) const;
  // The number of exported nodes of the stored files directly in the folder, remembered.
  uint64_t exported_count_in(const fs::path& folder) const;
  // The re-exports (`export … from`) of a repository-relative JavaScript or TypeScript file, read from
  // disk, remembered; none for a file that cannot be read or parsed.
  std::vector<parser::ImportRecord> reexports(const std::string& relative_file) const;
  // The node that `name`, imported from the repository-relative file, stands for where the file only
  // re-exports it, through at most a few barrels; none when no barrel leads to one.
  std::optional<std::string> reexported_node_id(const std::string& relative_file,
                                                std::string_view name) const;

private:
  fs::path root_;
  hints::ProjectHints hints_;
  const db::GraphDb* db_;
  std::unique_ptr<detail::ProbeMemo> memo_;
};

// The IMPORTS edges of one file's import records, in record order: each imported name to the node
// "<resolved file>::<name>" (1.0); without names, every exported node of the resolved file (0.8) or of the
// regular files directly in the resolved folder (0.7). An unresolved module gives a DEBUG line and no
// edge. A database error is thrown and nothing is returned. `relative_path` is not consulted: every record
// carries its own.
std::vector<db::Edge> resolve_import_edges(const SymbolResolver& resolver, std::string_view relative_path,
                                           const std::vector<parser::ImportRecord>& records);

// The same imports as the index stores them: the edges of named and file imports, in record order, and one
// `FolderImport` for each folder import under the root, which the index's edge reads spell out into the
// edges above.
struct ResolvedImports {
  std::vector<db::Edge> edges;
  std::vector<db::FolderImport> folders;
};
ResolvedImports resolve_imports(const SymbolResolver& resolver,
                                const std::vector<parser::ImportRecord>& records);

// The file or folder that `module`, imported from `file_path` (root-relative, "/" separated), stands for,
// lexically normalised; nothing when no candidate exists. Tries a Python stage (final for ".py" files), a
// stage for the importing file's language, then C includes, relative specifiers, path aliases (longest key
// first) and project packages. Never fails: a failing file-system call means "not there".
std::optional<fs::path> resolve_module_path(const fs::path& root, const hints::ProjectHints& hints,
                                            std::string_view module, std::string_view file_path);

// The first of `path` (a regular file) and its 12 variants with a suffix or an index file (anything that
// exists) that is there, as built.
std::optional<fs::path> probe_module_file(const fs::path& path);

// The module path that the go.mod file `go_mod` declares: the first line that, trimmed, is "module", a
// space or tab and a path gives that path, trimmed and unquoted. Nothing when no line declares one or the
// file cannot be read.
std::optional<std::string> go_module_path(const fs::path& go_mod);

// `text` with each non-overlapping `pattern`, left to right, replaced by `c`.
std::string replace_with_char(std::string_view text, std::string_view pattern, char c);

}  // namespace zarn::indexer::symbol_resolver
