#pragma once
// The JSON files the indexer keeps in a repository's `.zarn` folder beside the index: written whole through
// a temporary file and a rename, so that a reader or a crash never meets half a file. Any thread.

#include <filesystem>
#include <string_view>

#include "base/json_fwd.hpp"

namespace zarn::indexer::incremental {

namespace fs = std::filesystem;

inline constexpr std::string_view kZarnFolder = ".zarn";

// Two-space indentation, keys sorted at every level, no final line break. Creates the folder. Throws
// `Error` naming the file.
void write_zarn_file(const fs::path& root, std::string_view name, const Json& content);

}  // namespace zarn::indexer::incremental
