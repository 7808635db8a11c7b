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

std::vector<db::Edge> resolve_import_edges(const SymbolResolver& resolver, std::string_view /*relative_path*/,
                                           const std::vector<parser::ImportRecord>& records) {
  const fs::path root = resolver.root().lexically_normal();
  std::vector<db::Edge> edges;
  const auto add_edge = [&](const parser::ImportRecord& record, const db::Node& target, float confidence) {
    edges.push_back({.source_id = record.source_id,
                     .target_id = target.id,
                     .type = std::string(kImportsEdge),
                     .call_site_line = record.line,
                     .confidence = confidence});
  };
  const auto add_exported = [&](const parser::ImportRecord& record, const fs::path& file, float confidence) {
    for (const db::Node& node : db::get_nodes_by_file(resolver.db(), parser::relative_path(file, root)))
      if (node.is_exported) add_edge(record, node, confidence);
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
        if (auto node = db::get_node_by_fqn(resolver.db(), file + "::" + name))
          add_edge(record, *node, kNamedImportConfidence);
      }
    } else if (detail::Probe().is_directory(*target)) {
      for (const fs::path& file : files_in(*target)) add_exported(record, file, kDirectoryImportConfidence);
    } else {
      add_exported(record, *target, kFileImportConfidence);
    }
  }
  return edges;
}

}  // namespace zarn::indexer::symbol_resolver
