#pragma once
// Reading a whole file, with the error that says why it could not be read. Any thread may call.

#include <filesystem>
#include <string>

namespace zarn::utils {

namespace fs = std::filesystem;

// The file's bytes. Throws `Error` naming the file when it cannot be opened or read, or is not a regular
// file: a folder cannot be read, and a device under a name that a repository gives (a link to /dev/zero in a
// cloned `.zarn/zarn.toml`) would be read for ever.
std::string read_file(const fs::path& path);

// As `read_file`, and also throws when the bytes are not valid UTF-8.
std::string read_utf8_file(const fs::path& path);

}  // namespace zarn::utils
