#pragma once
// A git merge driver for the index database, which git cannot merge line by line. It does not open either
// database: it keeps the side whose index was built later, judged by the manifest beside each file (a tie
// keeps ours), and leaves `.zarn_merge_needed` beside ours to say that a re-index is due. Nothing here
// registers the driver with git. Main thread of the command line; blocks on files.

#include <cstdint>
#include <filesystem>

namespace zarn::git::merge_driver {

namespace fs = std::filesystem;

// When the index beside `db_path` was built: `indexed_at_timestamp` of `manifest.json` in the same folder,
// in seconds since 1970 UTC. 0 when there is no manifest; also 0, with a warning, when it cannot be read or
// holds no valid RFC 3339 time. Never fails.
int64_t read_manifest_timestamp(const fs::path& db_path);

// Git's `%O %A %B`: leaves the result in `ours`. `base` is only logged. Throws `Error` when theirs wins and
// cannot be copied over ours, which git then takes for a conflict; a failed marker write is ignored.
void run(const fs::path& base, const fs::path& ours, const fs::path& theirs);

}  // namespace zarn::git::merge_driver
