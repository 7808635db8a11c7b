#include <system_error>

#include "base/error.hpp"
#include "base/log.hpp"
#include "indexer/hints.hpp"
#include "indexer/hints/sources.hpp"

namespace zarn::indexer::hints {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::hints";

constexpr std::string_view kAliasFiles[] = {"tsconfig.json", "jsconfig.json", "tsconfig.base.json"};

// A file whose metadata cannot be read is taken as absent, without a word.
bool present(const fs::path& file) {
  std::error_code ec;
  return fs::exists(file, ec) && !ec;
}

// Runs one reader when its file is there; its failure becomes a DEBUG line with `what` for the source.
template <typename Reader>
void read_source(const fs::path& file, Reader reader, ProjectHints& hints, std::string_view what) {
  if (!present(file)) return;
  try {
    reader(file, hints);
  } catch (const Error& e) {
    log::debug(kLogTarget, "hints: failed to read {}: {}", what, e.message());
  }
}

}  // namespace

ProjectHints load_project_hints(const fs::path& root) {
  ProjectHints hints;
  for (std::string_view name : kAliasFiles) {
    const fs::path file = root / name;
    read_source(file, detail::add_path_aliases, hints, file.string());
  }
  read_source(root / "package.json", detail::add_npm_workspaces, hints, "package.json workspaces");
  read_source(root / "pyproject.toml", detail::add_python_packages, hints, "pyproject.toml");
  read_source(root / "Cargo.toml", detail::add_cargo_members, hints, "Cargo.toml");
  read_source(root / ".zarn.toml", detail::apply_overrides, hints, ".zarn.toml");
  return hints;
}

}  // namespace zarn::indexer::hints
