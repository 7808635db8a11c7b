// Python modules: "pkg.mod" under the root or its usual source folders, "..util" from the importing
// file's package upwards; each as "<path>.py", else "<path>/__init__.py".

#include "base/text.hpp"
#include "indexer/symbol_resolver/stages.hpp"

namespace zarn::indexer::symbol_resolver::detail {
namespace {

// Searched, after the root itself, for an absolute module.
constexpr std::string_view kPythonSourceFolders[] = {"src", "lib", "python"};

std::optional<fs::path> module_in(const Probe& probe, const fs::path& base,
                                  const std::vector<std::string_view>& parts) {
  fs::path path = base;
  for (std::string_view part : parts) path /= part;
  if (fs::path file = with_suffix(path, ".py"); probe.is_file(file)) return file;
  if (fs::path package = path / "__init__.py"; probe.is_file(package)) return package;
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> resolve_python_module(const ModuleQuery& query) {
  std::string_view module = query.module;
  size_t dots = 0;
  while (dots < module.size() && module[dots] == '.') ++dots;
  const std::vector<std::string_view> parts = text::split(module.substr(dots), '.');

  if (dots > 0) {
    std::optional<fs::path> base = query.importing_folder();
    for (size_t up = 1; base && up < dots; ++up) base = parent_of(*base);
    if (!base) return std::nullopt;
    return module_in(query.probe, *base, parts);
  }
  if (auto found = module_in(query.probe, query.root, parts)) return found;
  for (std::string_view folder : kPythonSourceFolders) {
    const fs::path base = query.root / folder;
    if (!query.probe.is_directory(base)) continue;
    if (auto found = module_in(query.probe, base, parts)) return found;
  }
  return std::nullopt;
}

}  // namespace zarn::indexer::symbol_resolver::detail
