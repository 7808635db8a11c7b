#pragma once
// The one way into a repository's `.zarn` folder for anything that writes there. A cloned repository can
// commit `.zarn` as a link to anywhere (another repository's index, the user's home), so the folder is opened
// from the root without following links and everything is then made relative to that descriptor. Any thread.

#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "platform/folder.hpp"

namespace zarn::utils {

namespace fs = std::filesystem;

// `<root>/.zarn`, held open; created when missing and `create` says so. Throws `Error` saying what was
// refused and why when it, or `sub` on the way, is a link or no folder. `sub` is a relative path below it.
platform::Folder open_zarn_dir(const fs::path& root, platform::Create create, const fs::path& sub = {});

// The folder holding `file`, opened from the folder above it as `open_zarn_dir` opens `.zarn` (which it is
// for
// `<root>/.zarn/<name>`): for the files of a database, whose names SQLite opens.
platform::Folder open_folder_of(const fs::path& file, platform::Create create);

// `<root>/.zarn/<name>`, for reading by name: throws the refusal above when `.zarn` is a link, so that a file
// outside the repository is never read as ours. A missing `.zarn` is no fault here.
fs::path zarn_file(const fs::path& root, std::string_view name);

// `<root>/.zarn/<name>` replaced whole (see `platform::Folder::write_atomic`); creates the folder.
void write_zarn_file(const fs::path& root, std::string_view name, std::string_view content, mode_t mode);

}  // namespace zarn::utils
