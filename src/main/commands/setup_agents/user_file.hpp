#pragma once
// Rewriting a file that belongs to the user: the new content replaces the old in one rename, the file keeps
// its mode, and a symbolic link stays a link while its target gets the content. Main thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zarn::main::commands::setup_agents {

namespace fs = std::filesystem;

// The file's text; none when nothing is there (a link that leads nowhere included). Throws `Error` naming
// the file when it cannot be read.
std::optional<std::string> read_user_file(const fs::path& path);

// Replaces the content of `path`, or of the file its links end at, with `content`; a new file gets mode
// 0644. Writes nothing when the content is already that. Throws `Error` naming the file.
void write_user_file(const fs::path& path, std::string_view content);

// Makes `folder` and its parents where they are missing. Throws `Error` naming the folder.
void make_folders(const fs::path& folder);

}  // namespace zarn::main::commands::setup_agents
