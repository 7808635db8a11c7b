#pragma once
// The recent history that the git miners (change coupling, context lineage) read: one `git log` of the
// newest non-merge commits with the files each changed. The output is NUL-separated, so that no path is
// quoted or split and no author name can be mistaken for a separator. Runs git on the calling thread and
// blocks until it ends; any thread.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::indexer {

namespace fs = std::filesystem;

// How far back the miners look.
inline constexpr int kHistoryCommitCap = 500;

struct GitLogCommit {
  std::vector<std::string> header;  // the fields of the format, in order
  std::vector<std::string> files;   // as git printed them, relative to the repository's top
};

// A folder or a file named ".git" (a linked worktree's) in the root.
bool has_git_entry(const fs::path& root);

// Runs `git log -z --name-only --format=<fields> --no-merges -500` in the root; `fields` are git placeholders
// such as {"%H", "%an"}. Nothing when git ends with an error, which is logged at debug on `log_target` as
// "git log failed: {}". Throws `Error` under `failure_context` when git cannot be started.
std::optional<std::vector<GitLogCommit>> read_git_log(const fs::path& root,
                                                      const std::vector<std::string>& fields,
                                                      std::string_view log_target,
                                                      std::string_view failure_context);

// The commits of such output, newest first, each with `field_count` header fields; invalid UTF-8 is replaced.
std::vector<GitLogCommit> parse_git_log(std::string_view output, size_t field_count);

}  // namespace zarn::indexer
