#pragma once
// Whether a whole-file read may be answered with the file's skeleton instead: the one test that the Read
// hook and the shell hook share, so that a file qualifies for both or for neither and a skeleton shown by
// either counts for both. Nothing here throws. Any thread.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zarn::main::hooks {

namespace fs = std::filesystem;

// A shorter file is read whole.
inline constexpr size_t kSkeletonMinLines = 150;
// The skeleton must save at least this share of the file's bytes.
inline constexpr double kSkeletonMinSaving = 0.6;

// The name by which the index knows `file`: relative to `root` with "/" separators when the file lies under
// it, as written or in its canonical form; otherwise `as_given` with "\" turned into "/". Invalid UTF-8 is
// replaced.
std::string hint_key_path(const fs::path& root, const fs::path& file, std::string_view as_given);

struct SkeletonStandIn {
  std::string key_path;
  std::string body;  // the standard skeletons of the file's symbols, by start line, between blank lines
  size_t symbols = 0;
  size_t file_lines = 0;
  size_t skeleton_lines = 0;
};

// The skeleton that may stand in for a whole read of `file` (`as_given` being how the agent wrote it). None
// when the session already had this file's skeleton or edited the file, the file cannot be read as UTF-8,
// `root` has no index or the index has no symbols of the file, the file is shorter than
// `kSkeletonMinLines`, or its skeleton saves less than `kSkeletonMinSaving` of its bytes. An empty session
// consults no marker.
std::optional<SkeletonStandIn> qualifying_skeleton(const fs::path& root, const fs::path& file,
                                                   std::string_view as_given, std::string_view session);

}  // namespace zarn::main::hooks
