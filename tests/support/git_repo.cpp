#include "support/git_repo.hpp"

#include "base/error.hpp"
#include "base/text.hpp"
#include "platform/process.hpp"

namespace zarn::testing {
namespace {

constexpr std::string_view kFixedDate = "2024-01-01T00:00:00Z";
constexpr std::chrono::seconds kGitTimeout{60};

}  // namespace

std::vector<std::pair<std::string, std::string>> GitRepo::environment() {
  return {{"GIT_CONFIG_GLOBAL", "/dev/null"},
          {"GIT_CONFIG_NOSYSTEM", "1"},
          {"GIT_TERMINAL_PROMPT", "0"},
          {"GIT_AUTHOR_NAME", "Zarn Test"},
          {"GIT_AUTHOR_EMAIL", "test@zarn.invalid"},
          {"GIT_COMMITTER_NAME", "Zarn Test"},
          {"GIT_COMMITTER_EMAIL", "test@zarn.invalid"},
          {"GIT_AUTHOR_DATE", std::string(kFixedDate)},
          {"GIT_COMMITTER_DATE", std::string(kFixedDate)}};
}

GitRepo::GitRepo() {
  git({"init", "--quiet", "--initial-branch=main"});
  // Also for zarn's own git calls in the repository, which run with the test's environment.
  git({"config", "user.name", "Zarn Test"});
  git({"config", "user.email", "test@zarn.invalid"});
  git({"config", "commit.gpgsign", "false"});
}

std::string GitRepo::git(std::vector<std::string> args) const {
  platform::Command command{{"git"}, path(), environment(), {}};
  command.argv.insert(command.argv.end(), args.begin(), args.end());
  platform::ProcessResult result = platform::run(command, {.timeout = kGitTimeout});
  if (!result.success()) {
    throw Error::format("git {} {}: {}", text::join(args, " "), result.status_text(), result.err);
  }
  return result.out;
}

std::string GitRepo::commit(std::string_view message) const {
  git({"add", "--all"});
  git({"commit", "--quiet", "--allow-empty", "-m", std::string(message)});
  return std::string(text::trim(git({"rev-parse", "HEAD"})));
}

void GitRepo::branch(std::string_view name) const {
  git({"branch", std::string(name)});
}

void GitRepo::checkout(std::string_view name) const {
  git({"checkout", "--quiet", std::string(name)});
}

}  // namespace zarn::testing
