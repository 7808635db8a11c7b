#include "indexer/git_changes.hpp"

#include "base/error.hpp"
#include "base/text.hpp"
#include "parser/language.hpp"
#include "utils/git.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kHead = "HEAD";

platform::ProcessResult run_git(const fs::path& root, std::vector<std::string> args) {
  platform::Command command = utils::git_command();
  command.argv.insert(command.argv.end(), std::make_move_iterator(args.begin()),
                      std::make_move_iterator(args.end()));
  command.cwd = root;
  return platform::run(command);
}

// Git itself decides, not the wording of its error, which may be translated. A git that cannot even start
// here counts as a repository, so that the diff's own error stands.
bool is_git_repository(const fs::path& root) {
  try {
    return run_git(root, {"rev-parse", "--git-dir"}).success();
  } catch (const Error&) {
    return true;
  }
}

// The changed paths git names, relative to the root; empty outside a repository.
std::vector<std::string> diff_names(const fs::path& root, std::string_view from, std::string_view to) {
  platform::ProcessResult result;
  try {
    result = run_git(root, {"diff", "--name-only", "-z", "--no-renames", "--relative", "--end-of-options",
                            std::string(from), std::string(to), "--"});
  } catch (Error& e) {
    throw std::move(e).context("Failed to run git diff");
  }
  if (!result.success()) {
    if (!is_git_repository(root)) return {};
    throw Error::format("git diff {}..{} failed in {}: {}", from, to, root.string(),
                        text::trim(text::to_valid_utf8(result.err)));
  }
  std::vector<std::string> paths;
  for (std::string_view entry : text::split(result.out, '\0')) {
    if (entry.empty()) continue;
    std::string path = text::to_valid_utf8(entry);
    if (parser::detect_language((root / path).string())) paths.push_back(std::move(path));
  }
  return paths;
}

}  // namespace

std::vector<fs::path> paths_changed_since(const fs::path& root, std::string_view base) {
  if (base.empty()) return {};
  std::vector<fs::path> paths;
  for (const std::string& relative : diff_names(root, base, kHead)) paths.push_back(root / relative);
  return paths;
}

bool commit_known(const fs::path& root, std::string_view commit) {
  try {
    if (run_git(root,
                {"rev-parse", "--verify", "--quiet", "--end-of-options", std::string(commit) + "^{commit}"})
            .success())
      return true;
  } catch (const Error&) {
    return true;
  }
  return !is_git_repository(root);
}

std::vector<std::string> git_changed_files(const fs::path& root, std::string_view from, std::string_view to) {
  return diff_names(root, from, to);
}

}  // namespace zarn::indexer::incremental
