#pragma once
// Who we run as and where our own program lies, as the operating system tells it. Any thread may call;
// every call asks the system again.

#include <sys/types.h>

#include <filesystem>
#include <optional>

namespace zarn::platform {

namespace fs = std::filesystem;

// The home folder that the password file gives the current user; empty when it has none.
std::optional<fs::path> password_file_home();

uid_t current_uid();

// The running program's file. A program replaced on disk while it runs still names its old path.
std::optional<fs::path> current_executable();

}  // namespace zarn::platform
