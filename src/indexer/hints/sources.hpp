#pragma once
// Internal to the hints module: one reader per kind of source file. Each adds what its file says to the
// hints and throws `Error` when the file cannot be read or parsed; the loader logs that and goes on. A value
// of an unexpected kind inside a generic JSON or TOML file is passed over without a word.

#include <filesystem>
#include <string>
#include <string_view>

#include "indexer/hints.hpp"

namespace zarn::indexer::hints::detail {

// "tsconfig.json" and its kin: `compilerOptions.paths`, each target joined to `compilerOptions.baseUrl`.
void add_path_aliases(const fs::path& file, ProjectHints& hints);
// "package.json": the `workspaces` list, or the `packages` list inside it.
void add_npm_workspaces(const fs::path& file, ProjectHints& hints);
// "pyproject.toml": poetry's packages, then hatch's wheel packages.
void add_python_packages(const fs::path& file, ProjectHints& hints);
// "Cargo.toml": the members of the workspace.
void add_cargo_members(const fs::path& file, ProjectHints& hints);
// ".zarn.toml": the `hints` table, checked whole before anything of it applies.
void apply_overrides(const fs::path& file, ProjectHints& hints);

// The last component of a "/"-separated path, the whole text when it has none ("." pieces do not count).
std::string last_component(std::string_view path);

}  // namespace zarn::indexer::hints::detail
