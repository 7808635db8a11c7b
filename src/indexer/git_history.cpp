#include "indexer/git_history.hpp"

#include <system_error>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "utils/git.hpp"

namespace zarn::indexer {
namespace {

// The format puts a NUL before each commit's fields. A path is never empty, so in the NUL-separated output
// an empty piece always opens a commit; the fields follow, then the paths, the first after a line feed.
std::string log_format(const std::vector<std::string>& fields) {
  std::string format = "--format=";
  for (const std::string& field : fields) format.append("%x00").append(field);
  return format;
}

}  // namespace

bool has_git_entry(const fs::path& root) {
  std::error_code ec;
  return fs::exists(root / ".git", ec);
}

std::optional<std::vector<GitLogCommit>> read_git_log(const fs::path& root,
                                                      const std::vector<std::string>& fields,
                                                      std::string_view log_target,
                                                      std::string_view failure_context) {
  platform::Command command = utils::git_command();
  command.cwd = root;
  command.argv.insert(command.argv.end(), {"log", "-z", "--name-only", log_format(fields), "--no-merges",
                                           "-" + std::to_string(kHistoryCommitCap)});
  platform::ProcessResult result = with_context(failure_context, [&] { return platform::run(command); });
  if (!result.success()) {
    log::debug(log_target, "git log failed: {}", text::to_valid_utf8(result.err));
    return std::nullopt;
  }
  return parse_git_log(result.out, fields.size());
}

std::vector<GitLogCommit> parse_git_log(std::string_view output, size_t field_count) {
  const std::string valid = text::to_valid_utf8(output);
  std::vector<std::string_view> pieces = text::split(valid, '\0');
  if (!pieces.empty() && pieces.back().empty()) pieces.pop_back();  // after the last terminator

  std::vector<GitLogCommit> commits;
  for (size_t i = 0; i < pieces.size();) {
    if (!pieces[i].empty()) {
      // A path; before the first commit there is none unless the output is not ours.
      if (!commits.empty()) {
        std::string_view path = pieces[i];
        if (commits.back().files.empty() && path.starts_with('\n')) path.remove_prefix(1);
        if (!path.empty()) commits.back().files.emplace_back(path);
      }
      ++i;
      continue;
    }
    GitLogCommit& commit = commits.emplace_back();
    for (++i; commit.header.size() < field_count && i < pieces.size(); ++i)
      commit.header.emplace_back(pieces[i]);
  }
  return commits;
}

}  // namespace zarn::indexer
