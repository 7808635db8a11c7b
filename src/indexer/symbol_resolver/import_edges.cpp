#include <algorithm>
#include <system_error>

#include "base/log.hpp"
#include "db/graph_db/nodes.hpp"
#include "indexer/symbol_resolver.hpp"
#include "indexer/symbol_resolver/probe.hpp"
#include "parser/relative_path.hpp"

namespace zarn::indexer::symbol_resolver {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::symbol_resolver";
constexpr std::string_view kImportsEdge = "IMPORTS";

// The regular files directly in `folder` (links and subfolders are passed over), by name.
std::vector<fs::path> files_in(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code status_ec;
    if (it->symlink_status(status_ec).type() == fs::file_type::regular && !status_ec)
      files.push_back(it->path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

// `from pkg import sub`, where `sub` is no symbol of the package but a module of its own: its file.
std::optional<fs::path> python_submodule(const SymbolResolver& resolver, const parser::ImportRecord& record,
                                         std::string_view name) {
  if (!record.file_path.ends_with(".py")) return std::nullopt;
  std::string module = record.module;
  if (!module.ends_with('.')) module.push_back('.');
  module.append(name);
  auto found = resolver.module_path(module, record.file_path);
  if (found && resolver.is_folder(*found)) return std::nullopt;
  return found;
}

}  // namespace

SymbolResolver::SymbolResolver(fs::path root, const db::GraphDb& db)
    : SymbolResolver(root, hints::load_project_hints(root), db) {}

SymbolResolver::SymbolResolver(fs::path root, hints::ProjectHints hints, const db::GraphDb& db)
    : root_(std::move(root)),
      hints_(std::move(hints)),
      db_(&db),
      memo_(std::make_unique<detail::ProbeMemo>()) {}

SymbolResolver::SymbolResolver(SymbolResolver&&) noexcept = default;
SymbolResolver::~SymbolResolver() = default;

std::vector<std::string> SymbolResolver::exported_node_ids(const std::string& relative_file) const {
  {
    const std::lock_guard lock(memo_->mutex);
    if (auto found = memo_->exported_ids.find(relative_file); found != memo_->exported_ids.end())
      return found->second;
  }
  // The same rows and order as `get_nodes_by_file`, without reading their bodies.
  auto lease = db_->connection();
  auto rows = lease->prepare("SELECT id, is_exported FROM nodes WHERE file_path = ? ORDER BY start_line");
  rows.bind_all(db::normalize_path(relative_file));
  std::vector<std::string> ids;
  while (rows.step()) {
    if (rows.optional_integer(1).value_or(0) != 0) ids.push_back(rows.text(0));
  }
  const std::lock_guard lock(memo_->mutex);
  return memo_->exported_ids.try_emplace(relative_file, std::move(ids)).first->second;
}

namespace {

// Both forms of a file's imports: with `spell_out`, a folder import becomes its edges; without, one
// `FolderImport` (none for a folder outside the root, whose files the index does not hold).
ResolvedImports resolve(const SymbolResolver& resolver, const std::vector<parser::ImportRecord>& records,
                        bool spell_out) {
  const fs::path root = resolver.root().lexically_normal();
  ResolvedImports resolved;
  std::vector<db::Edge>& edges = resolved.edges;
  const auto add_edge = [&](const parser::ImportRecord& record, const std::string& target, float confidence) {
    edges.push_back({.source_id = record.source_id,
                     .target_id = target,
                     .type = std::string(kImportsEdge),
                     .call_site_line = record.line,
                     .confidence = confidence});
  };
  const auto add_exported = [&](const parser::ImportRecord& record, const fs::path& file, float confidence) {
    for (const std::string& id : resolver.exported_node_ids(parser::relative_path(file, root)))
      add_edge(record, id, confidence);
  };
  const auto add_folder = [&](const parser::ImportRecord& record, const fs::path& folder) {
    const std::string relative = parser::relative_path(folder, root);
    if (fs::path(relative).is_absolute()) return;
    resolved.folders.push_back({.source_id = record.source_id,
                                .folder = relative.empty() || relative == "." ? "" : relative + "/",
                                .call_site_line = record.line,
                                .confidence = kDirectoryImportConfidence});
  };

  for (const parser::ImportRecord& record : records) {
    const std::optional<fs::path> target = resolver.module_path(record.module, record.file_path);
    if (!target) {
      log::debug(kLogTarget, "Cannot resolve import: {} from {}", record.module, record.file_path);
      continue;
    }
    if (!record.names.empty()) {
      const std::string file = parser::relative_path(*target, root);
      for (const std::string& name : record.names) {
        if (auto node = db::get_node_by_fqn(resolver.db(), file + "::" + name)) {
          add_edge(record, node->id, kNamedImportConfidence);
        } else if (const auto submodule = python_submodule(resolver, record, name)) {
          add_exported(record, *submodule, kFileImportConfidence);
        } else if (const auto reexported = resolver.reexported_node_id(file, name)) {
          add_edge(record, *reexported, kNamedImportConfidence);
        }
      }
    } else if (!resolver.is_folder(*target)) {
      add_exported(record, *target, kFileImportConfidence);
    } else if (spell_out) {
      for (const fs::path& file : files_in(*target)) add_exported(record, file, kDirectoryImportConfidence);
    } else {
      add_folder(record, *target);
    }
  }
  return resolved;
}

}  // namespace

bool SymbolResolver::is_folder(const fs::path& path) const {
  return detail::Probe(memo_.get()).is_directory(path);
}

uint64_t SymbolResolver::exported_count_in(const fs::path& folder) const {
  {
    const std::lock_guard lock(memo_->mutex);
    if (auto found = memo_->folder_reach.find(folder.native()); found != memo_->folder_reach.end())
      return found->second;
  }
  const fs::path root = root_.lexically_normal();
  uint64_t count = 0;
  for (const fs::path& file : files_in(folder))
    count += exported_node_ids(parser::relative_path(file, root)).size();
  const std::lock_guard lock(memo_->mutex);
  return memo_->folder_reach.try_emplace(folder.native(), count).first->second;
}

std::vector<db::Edge> resolve_import_edges(const SymbolResolver& resolver, std::string_view /*relative_path*/,
                                           const std::vector<parser::ImportRecord>& records) {
  return resolve(resolver, records, true).edges;
}

ResolvedImports resolve_imports(const SymbolResolver& resolver,
                                const std::vector<parser::ImportRecord>& records) {
  return resolve(resolver, records, false);
}

}  // namespace zarn::indexer::symbol_resolver
