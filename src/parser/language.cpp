#include "parser/language.hpp"

#include <algorithm>

#include "base/text.hpp"
#include "parser/tables.hpp"

namespace zarn::parser {
namespace {

struct LanguageInfo {
  std::string_view enumerator;
  std::string_view name;
  std::array<std::string_view, 7> extensions;  // empty entries pad the list
};

constexpr std::array<LanguageInfo, kLanguageCount> kLanguages{{
    {"TypeScript", "typescript", {"ts"}},
    {"TypeScriptTsx", "typescript", {"tsx"}},
    {"JavaScript", "javascript", {"js", "mjs", "cjs"}},
    {"JavaScriptJsx", "javascript", {"jsx"}},
    {"Python", "python", {"py"}},
    {"Go", "go", {"go"}},
    {"Rust", "rust", {"rs"}},
    {"Java", "java", {"java"}},
    {"CSharp", "csharp", {"cs"}},
    {"C", "c", {"c", "h"}},
    {"Cpp", "cpp", {"cc", "hh", "cpp", "cxx", "hpp", "hxx"}},
    {"Ruby", "ruby", {"rb"}},
    {"Bash", "bash", {"sh", "bash"}},
    {"Kotlin", "kotlin", {"kt", "kts"}},
    {"Scala", "scala", {"sc", "scala"}},
    {"Swift", "swift", {"swift"}},
    {"Dart", "dart", {"dart"}},
    {"Elixir", "elixir", {"ex", "exs"}},
    {"Haskell", "haskell", {"hs"}},
    {"OCaml", "ocaml", {"ml", "mli"}},
    {"Lua", "lua", {"lua"}},
    {"R", "r", {"R", "r"}},
    {"Php", "php", {"php", "inc", "theme", "module", "engine", "install", "profile"}},
    {"Zig", "zig", {"zig"}},
    {"HCL", "hcl", {"tf", "hcl"}},
    {"ObjC", "objc", {"m", "mm"}},
    {"Dockerfile", "dockerfile", {}},
    {"Clojure", "clojure", {"clj", "cljs", "cljc"}},
    {"FSharp", "fsharp", {"fs", "fsi", "fsx"}},
    {"Sql", "sql", {"sql", "ddl", "dml"}},
    {"PowerShell", "powershell", {"ps1", "psm1", "psd1"}},
    {"Groovy", "groovy", {"gvy", "groovy", "gradle"}},
    {"Julia", "julia", {"jl"}},
    {"Vue", "vue", {"vue"}},
    {"Svelte", "svelte", {"svelte"}},
    {"Astro", "astro", {"astro"}},
    {"Razor", "razor", {"razor", "cshtml"}},
    {"Css", "css", {"css", "scss", "less"}},
    {"Markdown", "markdown", {"md", "mdx", "markdown"}},
    {"JsonManifest", "json_manifest", {}},
}};

// Tool and package files: JSON, but never data.
constexpr std::array<std::string_view, 17> kToolFiles{
    "package.json",     "package-lock.json", "npm-shrinkwrap.json", "composer.json",
    "composer.lock",    "lerna.json",        "turbo.json",          "nx.json",
    "project.json",     "renovate.json",     "deno.json",           "deno.jsonc",
    "tslint.json",      ".eslintrc.json",    ".prettierrc.json",    "jest.config.json",
    "babel.config.json"};
constexpr std::array<std::string_view, 9> kManifestFiles{"manifest.json", "refs.json",     "index.json",
                                                         "catalog.json",  "examples.json", "samples.json",
                                                         "registry.json", "openapi.json",  "swagger.json"};
constexpr std::array<std::string_view, 5> kManifestWords{"manifest", "catalog", "examples", "samples",
                                                         "registry"};
constexpr std::string_view kJson = ".json";
constexpr size_t kMaxExtension = 8;

// The last component; empty for a path that ends in a separator, "." or "..".
std::string_view file_name(std::string_view path) {
  const size_t slash = path.find_last_of("/\\");
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  return name == "." || name == ".." ? std::string_view{} : name;
}

bool is_tool_file(std::string_view name) {
  if (contains(kToolFiles, name)) return true;
  if (name.size() >= 8 && (name.starts_with("tsconfig") || name.starts_with("jsconfig")) &&
      name.ends_with(kJson))
    return true;
  return name.size() >= 10 && name.ends_with(".lock.json");
}

bool is_manifest_candidate(std::string_view name) {
  if (contains(kManifestFiles, name)) return true;
  if (!name.ends_with(kJson)) return false;
  const std::string_view stem = name.substr(0, name.size() - kJson.size());
  for (std::string_view word : kManifestWords)
    for (char separator : {'.', '-', '_'})
      if (stem.size() > word.size() && stem.ends_with(word) &&
          stem[stem.size() - word.size() - 1] == separator)
        return true;
  return false;
}

bool under_data_folder(std::string_view path) {
  for (size_t start = 0; start <= path.size();) {
    const size_t end = std::min(path.find_first_of("/\\", start), path.size());
    if (path.substr(start, end - start) == ".zarn") return true;
    start = end + 1;
  }
  return false;
}

std::optional<Language> by_extension(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  const std::string_view extension = name.substr(dot + 1);
  if (extension.empty() || extension.size() > kMaxExtension || !text::is_valid_utf8(extension))
    return std::nullopt;
  for (size_t i = 0; i < kLanguageCount; ++i)
    if (contains(kLanguages[i].extensions, extension)) return static_cast<Language>(i);
  return std::nullopt;
}

}  // namespace

std::optional<Language> detect_language(std::string_view path) {
  const std::string_view name = file_name(path);
  if (name.empty()) return std::nullopt;
  if (text::is_valid_utf8(name)) {
    if (name == "Dockerfile" || name.starts_with("Dockerfile.")) return Language::Dockerfile;
    if (!is_tool_file(name) && is_manifest_candidate(name) && !under_data_folder(path))
      return Language::JsonManifest;
  }
  return by_extension(name);
}

std::string_view language_name(Language language) {
  return kLanguages[index_of(language)].name;
}

std::string_view language_enumerator(Language language) {
  return kLanguages[index_of(language)].enumerator;
}

}  // namespace zarn::parser
