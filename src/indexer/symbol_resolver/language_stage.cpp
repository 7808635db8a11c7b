// Modules of the languages that name them by path or namespace: a separator turned into '/', then the
// module file searched under the root, the importing folder, the source folder the importing path runs
// through and the conventional source folders. A Go import path names a package, which is a folder: see
// `resolve_go_package`.

#include <array>
#include <vector>

#include "base/text.hpp"
#include "indexer/symbol_resolver.hpp"
#include "indexer/symbol_resolver/stages.hpp"

namespace zarn::indexer::symbol_resolver::detail {
namespace {

struct LanguageRow {
  std::array<std::string_view, 3> keys;  // extension keys; empty entries pad the list
  std::array<std::string_view, 3> suffixes;
  std::array<std::string_view, 2> index_files;
  std::string_view separator;  // turned into '/'
};

constexpr LanguageRow kLanguages[] = {
    {{"go"}, {".go"}, {}, "/"},
    {{"rs"}, {".rs"}, {"mod.rs", "lib.rs"}, "::"},
    {{"java", "groovy"}, {".java", ".groovy"}, {}, "."},
    {{"kt", "kts"}, {".kt"}, {}, "."},
    {{"scala"}, {".scala"}, {}, "."},
    {{"swift"}, {".swift"}, {}, "."},
    {{"cs"}, {".cs"}, {}, "."},
    {{"fs", "fsx"}, {".fs"}, {}, "."},
    {{"ex", "exs"}, {".ex", ".exs"}, {}, "."},
    {{"hs"}, {".hs"}, {}, "."},
    {{"ml", "mli"}, {".ml"}, {}, "."},
    {{"jl"}, {".jl"}, {}, "."},
    {{"lua"}, {".lua"}, {"init.lua"}, "."},
    {{"clj", "cljs", "cljc"}, {".clj", ".cljs", ".cljc"}, {}, "."},
    {{"ps1", "psm1"}, {".ps1", ".psm1"}, {}, "."},
    {{"php"}, {".php"}, {}, "\\"},
    {{"rb"}, {".rb"}, {}, "/"},
    {{"dart"}, {".dart"}, {}, "/"},
    {{"zig"}, {".zig"}, {}, "/"},
    {{"r"}, {".R", ".r"}, {}, "/"},
};
constexpr std::string_view kGoKey = "go";

// Where the importing path runs through a source root, the module is also sought right below it.
constexpr std::string_view kSourceMarkers[] = {
    "/src/main/java/", "/src/main/kotlin/", "/src/main/scala/", "/src/test/java/", "/src/", "/app/"};
constexpr std::string_view kConventionalFolders[] = {"src",
                                                     "lib",
                                                     "app",
                                                     "internal",
                                                     "pkg",
                                                     "source",
                                                     "src/main/java",
                                                     "src/main/kotlin",
                                                     "src/main/scala",
                                                     "src/main/groovy",
                                                     "src/test/java",
                                                     "app/src/main/java"};
// Taken off the front of a normalised module, each as often as it occurs, in this order.
constexpr std::string_view kModulePrefixes[] = {"crate/", "self/", "super/", "./"};

const LanguageRow* row_for(std::string_view key) {
  for (const LanguageRow& row : kLanguages) {
    for (std::string_view k : row.keys)
      if (!k.empty() && k == key) return &row;
  }
  return nullptr;
}

std::string normalise_module(const LanguageRow& row, std::string_view module) {
  std::string path = row.separator.size() > 1 ? replace_with_char(module, row.separator, '/')
                                              : text::replace_all(module, row.separator, "/");
  std::string_view rest = path;
  for (std::string_view prefix : kModulePrefixes) {
    while (rest.starts_with(prefix)) rest.remove_prefix(prefix.size());
  }
  while (rest.ends_with(';')) rest.remove_suffix(1);
  return std::string(text::trim(rest));
}

std::vector<fs::path> base_folders(const ModuleQuery& query) {
  std::vector<fs::path> bases{query.root};
  if (auto folder = query.importing_folder()) bases.push_back(std::move(*folder));
  for (std::string_view marker : kSourceMarkers) {
    if (const size_t at = query.file_path.find(marker); at != std::string_view::npos)
      bases.push_back(query.root / query.file_path.substr(0, at + marker.size()));
  }
  for (std::string_view folder : kConventionalFolders) {
    if (fs::path base = query.root / folder; query.probe.is_directory(base)) bases.push_back(std::move(base));
  }
  return bases;
}

std::optional<fs::path> find_module_file(const ModuleQuery& query, const LanguageRow& row,
                                         const std::vector<std::string_view>& variants) {
  for (const fs::path& base : base_folders(query)) {
    for (std::string_view variant : variants) {
      for (std::string_view suffix : row.suffixes) {
        if (suffix.empty()) continue;
        if (fs::path file = base / std::string(variant).append(suffix); query.probe.is_file(file))
          return file;
      }
      for (std::string_view index : row.index_files) {
        if (index.empty()) continue;
        if (fs::path file = base / variant / index; query.probe.is_file(file)) return file;
      }
    }
  }
  return std::nullopt;
}

// The go.mod that governs the importing file: the nearest one at or above its folder, up to the root.
struct GoModule {
  fs::path folder;
  std::string name;
};
std::optional<GoModule> governing_module(const ModuleQuery& query) {
  const fs::path root = query.root.lexically_normal();
  for (std::optional<fs::path> folder = query.importing_folder(); folder;) {
    const fs::path normal = folder->lexically_normal();
    if (auto name = query.probe.go_module(normal)) return GoModule{normal, std::move(*name)};
    if (normal == root || normal.native().size() <= root.native().size()) break;
    folder = parent_of(normal);
  }
  return std::nullopt;
}

// The standard library's own tree declares the module "std" (and "cmd" below it), and its packages are
// imported by bare paths such as "os/exec".
constexpr std::string_view kStandardLibraryModule = "std";

// A Go import path names a package folder, never a file: inside the governing module by its prefix, in
// the module's vendor folder, or, where no go.mod governs or the repository is the standard library
// itself, as a folder under the root. A standard-library path in an ordinary module ("errors") reaches no
// repository folder, whatever the root holds.
std::optional<fs::path> resolve_go_package(const ModuleQuery& query, std::string_view path) {
  const auto folder_if = [&](const fs::path& folder) -> std::optional<fs::path> {
    if (query.probe.is_directory(folder)) return folder;
    return std::nullopt;
  };
  const std::optional<GoModule> module = governing_module(query);
  if (module) {
    if (path == module->name) return folder_if(module->folder);
    if (path.starts_with(module->name + "/"))
      return folder_if(module->folder / path.substr(module->name.size() + 1));
    if (auto vendored = folder_if(module->folder / "vendor" / path)) return vendored;
  }
  const auto root_module = query.probe.go_module(query.root);
  if (!module || root_module == kStandardLibraryModule) return folder_if(query.root / path);
  return std::nullopt;
}

}  // namespace

std::optional<fs::path> resolve_language_module(const ModuleQuery& query) {
  const std::string_view key = query.extension_key();
  const LanguageRow* row = row_for(key);
  if (!row) return std::nullopt;
  std::string module = normalise_module(*row, query.module);
  if (module.empty()) return std::nullopt;
  if (key == kGoKey) return resolve_go_package(query, module);
  std::vector<std::string_view> variants{module};
  if (const size_t slash = module.rfind('/'); slash != std::string::npos)
    variants.push_back(std::string_view(module).substr(0, slash));
  return find_module_file(query, *row, variants);
}

}  // namespace zarn::indexer::symbol_resolver::detail
