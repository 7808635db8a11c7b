#pragma once
// Reading TOML values into settings records, for config's own .cpp files only: toml++ stays out of every
// header that other layers include. A value of the wrong kind throws `Error` naming its key and position,
// never the value itself (a settings file may hold an API key). Any thread may call.

#include <toml++/toml.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::config::internal {

namespace fs = std::filesystem;

// Throws `Error` "line L, column C: <reason>" on a syntax error.
toml::table parse_toml(std::string_view text, const fs::path& source);

// The file's top-level table; nothing when it cannot be read as UTF-8 or does not parse.
std::optional<toml::table> read_toml_table(const fs::path& path);

bool bool_value(const toml::node& node, std::string_view key);
uint64_t u64_value(const toml::node& node, std::string_view key);
uint8_t u8_value(const toml::node& node, std::string_view key);
// A string; with `date_time_as_text`, also a date or time literal, as written in TOML.
std::string text_value(const toml::node& node, std::string_view key, bool date_time_as_text = false);
std::vector<std::string> text_list_value(const toml::node& node, std::string_view key);

// Where a value was read, for an error: "line L, column C" (empty when the value was built in memory).
std::string position_of(const toml::node& node);

}  // namespace zarn::config::internal
