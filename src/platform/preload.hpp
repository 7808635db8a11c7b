#pragma once
// Loads a shared library for good, with its symbols visible to every library loaded after it, so that a
// plug-in loaded later finds the runtime it needs. Any thread may call.

#include <filesystem>

namespace zarn::platform {

// Throws `Error` with the loader's reason; the library is never unloaded.
void preload_library(const std::filesystem::path& path);

}  // namespace zarn::platform
