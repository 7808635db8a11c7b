#pragma once
// A temporary git repository for tests: a fixed author, fixed dates, and no global or system configuration,
// so that every run makes the same commits. Removed with everything in it when the object goes. One thread.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/sandbox.hpp"

namespace zarn::testing {

class GitRepo {
public:
  // `git init` on the branch "main".
  GitRepo();

  const fs::path& path() const { return dir_.path(); }
  // Writes `relative` (making its folders) without staging it.
  fs::path write(std::string_view relative, std::string_view content) const {
    return dir_.write(relative, content);
  }
  // Stages everything and commits; the new commit's id.
  std::string commit(std::string_view message) const;
  void branch(std::string_view name) const;    // a new branch here, without switching
  void checkout(std::string_view name) const;  // switches, to an existing branch
  // Runs git in the repository and returns its standard output; throws when it fails.
  std::string git(std::vector<std::string> args) const;

  // What each git here runs with: no user or system configuration, no prompt, the fixed author and dates.
  static std::vector<std::pair<std::string, std::string>> environment();

private:
  TempDir dir_;
};

}  // namespace zarn::testing
