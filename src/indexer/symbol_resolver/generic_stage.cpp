// The modules no language row claims: C and C++ includes, relative specifiers of JavaScript and
// TypeScript, path aliases and project packages. Works on the module as written.

#include <algorithm>
#include <vector>

#include "base/text.hpp"
#include "indexer/symbol_resolver.hpp"
#include "indexer/symbol_resolver/stages.hpp"

namespace zarn::indexer::symbol_resolver::detail {
namespace {

constexpr std::string_view kIncludeKeys[] = {"c", "h", "cc", "hh", "cpp", "cxx", "hpp"};
constexpr std::string_view kIncludeFolders[] = {"src", "include", "lib", "headers"};
// After the bare specifier, which alone must be a regular file.
constexpr std::string_view kRelativeSuffixes[] = {".ts", ".tsx", ".js", ".jsx", "/index.ts", "/index.js"};

std::optional<fs::path> resolve_include(const ModuleQuery& query) {
  std::string_view module = query.module;
  while (module.starts_with("./")) module.remove_prefix(2);
  if (auto folder = query.importing_folder()) {
    if (fs::path file = *folder / module; query.probe.is_file(file)) return file;
  }
  if (fs::path file = query.root / module; query.probe.is_file(file)) return file;
  for (std::string_view name : kIncludeFolders) {
    const fs::path folder = query.root / name;
    if (!query.probe.is_directory(folder)) continue;
    if (fs::path file = folder / module; query.probe.is_file(file)) return file;
  }
  return std::nullopt;
}

std::optional<fs::path> resolve_relative(const ModuleQuery& query) {
  const std::optional<fs::path> folder = query.importing_folder();
  if (!folder) return std::nullopt;
  std::string_view module = query.module;
  if (module.ends_with(".js")) {
    module.remove_suffix(3);
  } else if (module.ends_with(".jsx")) {
    module.remove_suffix(4);
  }
  const fs::path base = *folder / module;
  if (query.probe.is_file(base)) return base;
  for (std::string_view suffix : kRelativeSuffixes) {
    if (fs::path candidate = with_suffix(base, suffix); query.probe.exists(candidate)) return candidate;
  }
  return std::nullopt;
}

// What follows the alias in the module, or nothing when the alias does not apply.
std::optional<std::string_view> alias_rest(std::string_view key, std::string_view module) {
  if (key == module) return std::string_view();
  if (!key.ends_with("/*")) return std::nullopt;
  const std::string_view stem = key.substr(0, key.size() - 2);
  if (!module.starts_with(stem)) return std::nullopt;
  module.remove_prefix(stem.size());
  if (module.starts_with('/')) module.remove_prefix(1);
  return module;
}

std::optional<fs::path> resolve_alias(const ModuleQuery& query) {
  using Alias = const std::pair<const std::string, std::vector<std::string>>*;
  std::vector<Alias> aliases;
  for (const auto& entry : query.hints.path_aliases) aliases.push_back(&entry);
  // The most specific alias wins: longest key first; the map's order breaks ties.
  std::stable_sort(aliases.begin(), aliases.end(),
                   [](Alias a, Alias b) { return a->first.size() > b->first.size(); });
  for (Alias alias : aliases) {
    const std::optional<std::string_view> rest = alias_rest(alias->first, query.module);
    if (!rest) continue;
    for (const std::string& target : alias->second) {
      const fs::path candidate = query.root / text::replace_all(target, "*", *rest);
      if (auto found = probe_module_file(query.probe, candidate)) return found;
    }
  }
  return std::nullopt;
}

// A package imported by its bare name: its folder's own index, else the index of its src/ folder, where a
// workspace member keeps its sources.
std::optional<fs::path> package_entry(const ModuleQuery& query, const fs::path& folder) {
  if (auto found = probe_module_file(query.probe, folder)) return found;
  return probe_module_file(query.probe, folder / "src" / "index");
}

std::optional<fs::path> resolve_scoped_package(const ModuleQuery& query) {
  const std::string_view module = query.module;
  if (!module.starts_with('@')) return std::nullopt;
  const size_t scope_end = module.find('/');
  if (scope_end == std::string_view::npos) return std::nullopt;
  const size_t name_end = std::min(module.find('/', scope_end + 1), module.size());
  const auto package = query.hints.project_packages.find(std::string(module.substr(0, name_end)));
  if (package == query.hints.project_packages.end()) return std::nullopt;
  const fs::path folder = query.root / package->second;
  if (name_end + 1 >= module.size()) return package_entry(query, folder);
  return probe_module_file(query.probe, folder / module.substr(name_end + 1));
}

std::optional<fs::path> resolve_package(const ModuleQuery& query) {
  if (auto found = resolve_scoped_package(query)) return found;
  const std::string_view module = query.module;
  const std::string_view separator = module.find("::") != std::string_view::npos  ? "::"
                                     : module.find('.') != std::string_view::npos ? "."
                                                                                  : "/";
  const size_t split = module.find(separator);
  const auto package = query.hints.project_packages.find(std::string(module.substr(0, split)));
  if (package == query.hints.project_packages.end()) return std::nullopt;
  fs::path candidate = query.root / package->second;
  if (split == std::string_view::npos || split + separator.size() >= module.size())
    return package_entry(query, candidate);
  const std::string rest = replace_with_char(module.substr(split + separator.size()), "::", '/');
  return probe_module_file(query.probe, candidate / text::replace_all(rest, ".", "/"));
}

}  // namespace

std::optional<fs::path> resolve_generic_module(const ModuleQuery& query) {
  const std::string_view key = query.extension_key();
  if (std::find(std::begin(kIncludeKeys), std::end(kIncludeKeys), key) != std::end(kIncludeKeys))
    return resolve_include(query);
  if (query.module.starts_with('.')) return resolve_relative(query);
  if (auto found = resolve_alias(query)) return found;
  if (query.hints.project_packages.empty()) return std::nullopt;
  return resolve_package(query);
}

}  // namespace zarn::indexer::symbol_resolver::detail
