#pragma once
// The one way zarn replaces a file: readers, in this process or another, see the old content or the new,
// never a part, and a crash at any point leaves one of the two. Any thread may call; two writers of one
// file race, and the last rename wins.

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace zarn::platform {

namespace fs = std::filesystem;

// Writes `content` to a temporary file of a unique name beside `target`, with exactly `mode` (the umask does
// not apply), flushes it to disk, renames it over `target` and flushes the folder. The folder must exist.
// Throws `Error` naming the file; the temporary file is then gone, and unless only the final flush of the
// folder failed, `target` is unchanged. This is `Folder::write_atomic` on the folder `target` names, opened
// as given; a file under `.zarn` is written on the folder that `utils::open_zarn_dir` opened instead.
void write_file_atomic(const fs::path& target, std::string_view content, mode_t mode);

}  // namespace zarn::platform
