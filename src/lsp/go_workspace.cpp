#include "lsp/go_workspace.hpp"

#include <stdlib.h>

#include <algorithm>
#include <map>
#include <set>
#include <system_error>

#include "base/error.hpp"
#include "base/text.hpp"
#include "indexer/symbol_resolver.hpp"
#include "platform/process.hpp"
#include "utils/path_components.hpp"
#include "utils/read_file.hpp"

namespace zarn::lsp {
namespace {

// Folders whose Go files are no package of the module around them: test inputs, and vendored copies of
// other modules, which the go command reads in place of theirs but the repository does not author.
bool in_unbuilt_folder(const fs::path& relative) {
  return std::ranges::any_of(relative,
                             [](const fs::path& part) { return part == "testdata" || part == "vendor"; });
}

// The nearest folder at or above `folder`, up to `root`, that holds a go.mod. Memoised by folder.
std::optional<fs::path> module_of(const fs::path& root, const fs::path& folder,
                                  std::map<fs::path, std::optional<fs::path>>& known) {
  if (const auto it = known.find(folder); it != known.end()) return it->second;
  std::optional<fs::path> found;
  std::error_code error;
  if (fs::is_regular_file(folder / "go.mod", error)) {
    found = folder;
  } else if (folder != root && utils::starts_with_components(folder, root)) {
    found = module_of(root, folder.parent_path(), known);
  }
  known.emplace(folder, found);
  return found;
}

}  // namespace

std::vector<fs::path> go_module_folders(const fs::path& root, const std::vector<fs::path>& files) {
  std::map<fs::path, std::optional<fs::path>> known;
  std::set<fs::path> folders;
  for (const fs::path& file : files) {
    if (in_unbuilt_folder(file.lexically_relative(root))) continue;
    if (std::optional<fs::path> folder = module_of(root, file.parent_path(), known)) folders.insert(*folder);
  }
  if (folders.empty()) return {root};
  return {folders.begin(), folders.end()};
}

std::optional<ScratchGoroot> ScratchGoroot::make(const std::vector<fs::path>& folders,
                                                 const fs::path& installed) {
  const auto standard = std::ranges::find_if(folders, [](const fs::path& folder) {
    return indexer::symbol_resolver::go_module_path(folder / "go.mod") == "std";
  });
  if (standard == folders.end()) return std::nullopt;
  std::string pattern = (fs::temp_directory_path() / "zarn-goroot-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  ScratchGoroot made{fs::path(pattern)};
  std::error_code error;
  fs::create_directory_symlink(*standard, made.path() / "src", error);
  if (!error) fs::create_directory_symlink(installed / "pkg", made.path() / "pkg", error);
  if (error) return std::nullopt;
  return made;
}

ScratchGoroot::~ScratchGoroot() {
  std::error_code ignored;
  // Removes the links themselves; what they point at is never entered.
  if (!path_.empty()) fs::remove_all(path_, ignored);
}

std::optional<fs::path> installed_goroot() {
  try {
    const platform::ProcessResult result =
        platform::run({.argv = {"go", "env", "GOROOT"}}, {.stderr_to = platform::Output::discard,
                                                          .timeout = std::chrono::seconds(30),
                                                          .kill_group_at_end = true});
    const std::string_view path = text::trim(result.out);
    if (!result.success() || path.empty()) return std::nullopt;
    return fs::path(path);
  } catch (const Error&) {
    return std::nullopt;
  }
}

}  // namespace zarn::lsp
