#pragma once
// What a repository's own build and editor files say about where its modules live: the path aliases of
// TypeScript and JavaScript projects, the workspace packages of JavaScript monorepos, Python packages and
// Rust workspace members, with the user's own word in the `hints` table of `<root>/.zarn.toml` on top.
// Module-path resolution reads the aliases and the packages. Loading reads the files afresh every time and
// never fails: a source that cannot be read or parsed leaves one DEBUG line and contributes nothing. Any
// thread; the result is a plain value.

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::indexer::hints {

namespace fs = std::filesystem;

struct ProjectHints {
  // Alias pattern (a module text, or one ending in "/*") to its target patterns, relative to the root; a
  // target may hold '*'.
  std::map<std::string, std::vector<std::string>> path_aliases;
  // Package name to its folder, relative to the root.
  std::map<std::string, std::string> project_packages;
  std::vector<std::string> ignored_dirs;  // only from `.zarn.toml`
  std::vector<std::string> schema_refs;   // only from `.zarn.toml`

  bool operator==(const ProjectHints&) const = default;
};

// Reads, in this order: "tsconfig.json", "jsconfig.json", "tsconfig.base.json" (their alias targets add
// up, key by key, in file order), "package.json" workspaces, "pyproject.toml" (poetry packages replace,
// hatch wheel packages only fill), "Cargo.toml" workspace members (only fill), then ".zarn.toml", whose
// entries replace whole alias lists and packages. Blocking file reads.
ProjectHints load_project_hints(const fs::path& root);

// `base` without trailing '/', then '/', then `target` without its leading "./"; `target` alone when the
// base is empty or ".".
std::string join_base_url(std::string_view base, std::string_view target);

// The text without its `//` and `/* */` comments; string literals, line feeds and every other byte are
// kept. Trailing commas stay.
std::string strip_json_comments(std::string_view text);

}  // namespace zarn::indexer::hints
