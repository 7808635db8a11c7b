#pragma once
// The one way the coverage notes read a file of the `.zarn` folder: whole, as UTF-8, as one JSON value.
// Blocking file read; any thread.

#include <filesystem>
#include <optional>
#include <string_view>

#include "base/json_fwd.hpp"

namespace zarn::mcp::pipeline {

// The file's top-level object; none when it cannot be read, is not UTF-8 or JSON, or is no object.
std::optional<Json> read_zarn_object(const std::filesystem::path& root, std::string_view name);

}  // namespace zarn::mcp::pipeline
