#pragma once
// Internal to the resolver: the stages of module-path resolution, tried in this order by
// `resolve_module_path`. Each answers a path as built (the caller normalises it), or nothing to let the
// next stage try.

#include <filesystem>
#include <optional>
#include <string_view>

#include "indexer/hints.hpp"
#include "indexer/symbol_resolver/probe.hpp"

namespace zarn::indexer::symbol_resolver::detail {

// What every stage knows of the import being resolved.
struct ModuleQuery {
  const fs::path& root;
  const hints::ProjectHints& hints;
  const Probe& probe;
  std::string_view module;     // as written
  std::string_view file_path;  // the importing file, root-relative, "/" separated

  // After the last '.' of the importing path; the whole path when it has none.
  std::string_view extension_key() const;
  // The importing file's folder; nothing when the joined path has no parent.
  std::optional<fs::path> importing_folder() const { return parent_of(root / file_path); }
};

// Dotted and relative Python modules, for ".py" files; its answer is final.
std::optional<fs::path> resolve_python_module(const ModuleQuery& query);
// The languages of the table, by the importing file's extension key.
std::optional<fs::path> resolve_language_module(const ModuleQuery& query);
// C includes, relative specifiers, path aliases and project packages, on the module as written.
std::optional<fs::path> resolve_generic_module(const ModuleQuery& query);

}  // namespace zarn::indexer::symbol_resolver::detail
