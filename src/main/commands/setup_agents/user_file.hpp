#pragma once
// Rewriting a file that belongs to the user: the new content replaces the old in one rename, the file keeps
// its mode, and a symbolic link stays a link while its target gets the content. Main thread.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zarn::main::commands::setup_agents {

namespace fs = std::filesystem;

// The file's text; none when nothing is there (a link that leads nowhere included). Throws `Error` naming
// the file when it cannot be read.
std::optional<std::string> read_user_file(const fs::path& path);

// The mode of a new file in the project, and of a new per-user file, which agents also keep accounts in.
inline constexpr mode_t kProjectFileMode = 0644;
inline constexpr mode_t kPrivateFileMode = 0600;

// Replaces the content of `path`, or of the file its links end at, with `content`; an existing file keeps its
// mode and a new one gets `new_mode`. Writes nothing when the content is already that. Throws `Error`
// naming the file.
void write_user_file(const fs::path& path, std::string_view content, mode_t new_mode = kProjectFileMode);

// Makes `folder` and its parents where they are missing. Throws `Error` naming the folder.
void make_folders(const fs::path& folder);

}  // namespace zarn::main::commands::setup_agents
