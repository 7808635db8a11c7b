#pragma once
// A workspace file comes with the repository, so a clone can name any folder on disk as a member. A member
// outside the workspace's root is attached only once the user has accepted it, and the acceptance lives in
// the user's own `<home>/.zarn/trusted_members.json`, never in a repository.
//
// An acceptance holds for one member folder of one workspace file, both canonical: a member path that now
// leads elsewhere (an edited path, a link retargeted) or a workspace file that has moved is not accepted.
// A value type; any thread may use its own copy.

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace zarn::config {

namespace fs = std::filesystem;

class MemberTrust {
public:
  // `<home>/.zarn/trusted_members.json`; none without a home folder.
  static std::optional<fs::path> user_file();

  // Nothing is accepted when the file is missing. Throws `Error` naming the file when it cannot be read or
  // is not of the file's form, so that a damaged file is never silently replaced by `save`.
  static MemberTrust load(const fs::path& file);
  // As `load` from `user_file`; a file that cannot be read accepts nothing and is reported once a process.
  static MemberTrust of_user();

  // `workspace_file` and `member` are taken canonical; a path that is not UTF-8 is never accepted.
  bool accepts(const fs::path& workspace_file, const fs::path& member) const;
  // Throws `Error` for a path that is not UTF-8, which the file could not name exactly.
  void accept(const fs::path& workspace_file, const fs::path& member);
  // False when it was not accepted.
  bool revoke(const fs::path& workspace_file, const fs::path& member);

  // Replaces `file` atomically, readable by its owner only; makes its folder.
  void save(const fs::path& file) const;

private:
  std::map<std::string, std::set<std::string>> accepted_;  // workspace file -> member folders
};

}  // namespace zarn::config
