#include "utils/walker/build_folders.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "utils/git.hpp"

namespace zarn::utils {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::utils::walker";
constexpr std::chrono::seconds kLsFilesTimeout{30};

// The folder prefixes of `relative`, each with the length of the path up to its end; the last component
// counts only when the path ends in "/".
template <typename Visit>
bool any_folder(std::string_view relative, Visit visit) {
  size_t start = 0;
  for (size_t slash = relative.find('/'); slash != std::string_view::npos;
       start = slash + 1, slash = relative.find('/', start)) {
    if (visit(relative.substr(start, slash - start), relative.substr(0, slash))) return true;
  }
  return false;
}

// Only the files below a build-output name are listed, so that the answer stays small in a large tree.
// The file system monitor is switched off: a repository's configuration never starts a program of its
// choosing here.
std::set<std::string> read_tracked(const fs::path& root) {
  platform::Command command = git_command();
  command.argv.insert(command.argv.end(), {"-c", "core.fsmonitor=false", "ls-files", "-z", "--"});
  for (std::string_view name : BUILD_OUTPUT_NAMES)
    command.argv.push_back(fmt::format(":(glob)**/{}/**", name));
  command.cwd = root;
  std::set<std::string> folders;
  try {
    platform::ProcessResult result = platform::run(command, {.timeout = kLsFilesTimeout});
    if (!result.success()) return folders;  // not a checkout: nothing is tracked
    for (std::string_view path : text::split(result.out, '\0')) {
      any_folder(path, [&](std::string_view name, std::string_view folder) {
        if (is_build_output_name(name)) folders.emplace(folder);
        return false;
      });
    }
  } catch (const Error& e) {
    log::debug(kLogTarget, "git ls-files in {}: {}", root.string(), e.what());
  }
  return folders;
}

}  // namespace

bool is_build_output_name(std::string_view name) {
  return std::find(std::begin(BUILD_OUTPUT_NAMES), std::end(BUILD_OUTPUT_NAMES), name) !=
         std::end(BUILD_OUTPUT_NAMES);
}

bool BuildFolders::skips(std::string_view relative) const {
  return any_folder(relative, [this](std::string_view name, std::string_view folder) {
    return is_build_output_name(name) && !tracked().contains(std::string(folder));
  });
}

const std::set<std::string>& BuildFolders::tracked() const {
  if (!tracked_) tracked_ = read_tracked(root_);
  return *tracked_;
}

}  // namespace zarn::utils
