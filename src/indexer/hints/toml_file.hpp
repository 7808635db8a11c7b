#pragma once
// Internal to the hints module: reading a TOML file whole. toml++ stays out of the module's public header.

#include <toml++/toml.h>

#include <filesystem>

namespace zarn::indexer::hints::detail {

// Throws `Error` when the file cannot be read as UTF-8, or "line L, column C: <reason>" when it does not
// parse.
toml::table read_toml_file(const std::filesystem::path& file);

}  // namespace zarn::indexer::hints::detail
