#pragma once
// The ignore rules in force at one point of a walk: those from above the root, set up once, and one layer
// for each folder the walk is in. It answers whether an entry is ignored, by the precedence that walker.hpp
// states. One walk, one thread.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "utils/walker/ignore_rules.hpp"
#include "utils/walker/walker.hpp"

namespace zarn::utils {

class IgnoreStack {
public:
  // The sources above `root` (which must exist): the git ones when it lies in a work tree, and the caller's
  // names in the folders above it.
  IgnoreStack(const fs::path& root, const WalkOptions& options, const WalkErrorSink& on_error);

  // Whether `name` is a regular file (not a link) in the folder being entered.
  using HasFile = std::function<bool(std::string_view name)>;
  // Reads the ignore files of a folder below or at the root; `path` is its path below the root, empty for
  // the root. Returns the mark to hand to `leave`.
  size_t enter(const fs::path& folder, std::string_view path, const HasFile& has_file);
  void leave(size_t mark) { sources_.resize(mark); }

  bool ignored(std::string_view path, std::string_view name, bool is_folder) const;

  const fs::path& canonical_root() const { return canonical_root_; }

private:
  // Ranks, checked from the highest down: the excludes file, `info/exclude`, `.gitignore`, then the
  // caller's names in their order.
  static constexpr uint8_t kExcludesFileRank = 0;
  static constexpr uint8_t kInfoExcludeRank = 1;
  static constexpr uint8_t kGitignoreRank = 2;
  static constexpr uint8_t kFirstCustomRank = 3;

  struct Source {
    IgnoreRules rules;
    uint8_t rank;
    std::string lead;  // for a file above the root: the root's path below the file's folder, with "/"
    size_t strip;      // for a file at or below the root: the length of its folder's path and "/"
  };
  void read(const fs::path& file, uint8_t rank, std::string lead, size_t strip);
  // The names read in every folder, each with its rank.
  std::vector<std::pair<std::string_view, uint8_t>> folder_files() const;

  const WalkOptions& options_;
  const WalkErrorSink& on_error_;
  fs::path canonical_root_;
  bool in_work_tree_ = false;
  uint8_t highest_rank_ = kGitignoreRank;
  std::vector<Source> sources_;
};

}  // namespace zarn::utils
