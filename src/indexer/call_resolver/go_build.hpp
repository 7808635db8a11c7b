#pragma once
// The platforms each Go file is built for: what its name allows and what the `//go:build` line at its head
// allows, both; a file with no such line has its `// +build` lines read instead. A tag that no platform
// decides (`cgo`, `ignore`, `go1.21`) leaves the line's truth open where it matters, and an open constraint
// counts as met: the file is a possible variant, as it is for a line that does not parse. A caller reaches
// only the definitions that can be built into one program with it. Read once a pass; read-only afterwards,
// by any thread.

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/records.hpp"
#include "indexer/call_resolver/go_files.hpp"

namespace zarn::indexer::call_resolver {

namespace fs = std::filesystem;

// The expression of the `//go:build` line among the comments and blank lines that open the text, before
// its package clause; none when there is no such line.
std::optional<std::string_view> go_build_expression(std::string_view text);

// The `// +build` lines among the line comments and blank lines that open the text, as one expression of
// the `//go:build` syntax: the lines all hold, each holds one of its blank-separated options, and an option
// all of its comma-separated terms. None when there is no such line or a line has an empty term.
std::optional<std::string> go_plus_build_expression(std::string_view text);

// The platforms on which the expression may hold; every one when it does not parse.
GoPlatforms go_expression_platforms(std::string_view expression);
// The platforms on which it may hold with the go command's default tags: `gc` and the release tags hold,
// `cgo` is open, any other tag that no platform decides fails. Every one when it does not parse.
GoPlatforms go_expression_default_platforms(std::string_view expression);

class GoBuilds {
public:
  // The build lines of the Go files of the `callables`, read under `root`. A file that cannot be read has
  // its name's platforms alone.
  static GoBuilds load(const fs::path& root, const std::vector<db::Node>& callables);

  // The platforms the file is built for; those of its name for a file whose head was not read.
  GoPlatforms of(std::string_view file) const;
  // Those it is built for with the default tags, within `of`.
  GoPlatforms by_default(std::string_view file) const;

private:
  struct Build {
    GoPlatforms may;
    GoPlatforms by_default;
  };
  std::unordered_map<std::string_view, Build> by_file_;  // keys view the callables' paths
};

// Whether the two files may be built into one program.
bool go_built_together(const GoBuilds& builds, std::string_view file, std::string_view other);

// Whether the file is built for the platform this program runs on.
bool go_built_for_host(const GoBuilds& builds, std::string_view file);
// Whether both files are built for it with the go command's default tags.
bool go_built_here_by_default(const GoBuilds& builds, std::string_view file, std::string_view other);

// Of several definitions, those built with the caller's file; of those, the ones built for this machine
// when there are any, and of those the ones built here with the caller by the default tags when there are
// any: a caller of every system reaches the variant that is compiled here (`!purego` over `purego`).
template <typename T, typename FileOf>
void keep_built_with(const GoBuilds& builds, std::string_view caller_file, std::vector<T>& items,
                     FileOf file_of) {
  if (items.size() < 2) return;
  std::erase_if(items, [&](const T& item) { return !go_built_together(builds, caller_file, file_of(item)); });
  if (std::ranges::any_of(items, [&](const T& item) { return go_built_for_host(builds, file_of(item)); }))
    std::erase_if(items, [&](const T& item) { return !go_built_for_host(builds, file_of(item)); });
  if (std::ranges::any_of(
          items, [&](const T& item) { return go_built_here_by_default(builds, caller_file, file_of(item)); }))
    std::erase_if(
        items, [&](const T& item) { return !go_built_here_by_default(builds, caller_file, file_of(item)); });
}

}  // namespace zarn::indexer::call_resolver
