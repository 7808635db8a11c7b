#pragma once
// Follows what changes around the served repositories while the daemon runs, by file metadata alone: an
// edit of the workspace root's indexing rules (its `zarn.toml`, old or new place, and its ignore files)
// reconciles every served repository under its rules as they now stand, and an edit of the workspace file
// hands the workspace to the hot-add, as does a change of the members the user has accepted, and the hot-add
// also gets another try about once a minute while the file lists a repository that is not served. Neither
// needs a restart. One periodic thread runs the ticks.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "socket_server/state.hpp"

namespace zarn::daemon {

namespace fs = std::filesystem;

inline constexpr std::chrono::seconds kRulePollPeriod{2};

// A file as the poller sees it: absent (or unreadable), or its last-write time and size.
struct FileStamp {
  std::optional<int64_t> mtime_ns;
  std::optional<uint64_t> size;
  bool operator==(const FileStamp&) const = default;
};

FileStamp stamp_of(const fs::path& path);

// Attaches the repositories that the workspace file lists and unloads those it no longer lists.
using HotAdd = std::function<void()>;

class RulePoller {
public:
  // Takes the first stamps. Without a hot-add, the workspace file is not followed. `stop` ends the wait of
  // a rule change's reconcile for the index lock.
  RulePoller(fs::path root, fs::path workspace_file, socket_server::SharedRepos repos, HotAdd hot_add,
             std::stop_token stop = {});

  // One tick: the rule check, then the workspace check; logs and never throws.
  void tick();

private:
  static constexpr size_t kRuleFiles = 5;
  void reconcile_served() const;
  bool workspace_repo_missing() const;

  fs::path root_;
  fs::path workspace_file_;
  socket_server::SharedRepos repos_;
  HotAdd hot_add_;
  std::array<fs::path, kRuleFiles> rule_files_;
  std::array<FileStamp, kRuleFiles> rule_stamps_;
  FileStamp workspace_stamp_;
  fs::path trust_file_;  // the user's accepted members; empty without a home folder
  FileStamp trust_stamp_;
  uint64_t ticks_ = 0;
  std::stop_token stop_;
};

}  // namespace zarn::daemon
