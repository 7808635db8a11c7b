#pragma once
// The `[llm]` table's keys and their fields, for config's own .cpp files only. Any thread may call.

#include <toml++/toml.h>

#include <filesystem>
#include <string_view>

#include "config/llm_config.hpp"

namespace zarn::config::internal {

// The settings of a whole `config.toml` text. Throws `Error` on a syntax error, an `llm` that is not a table,
// or a known key whose value breaks its rule; absent keys keep their defaults, unknown ones are skipped.
LlmConfig parse_llm_config(std::string_view text, const std::filesystem::path& source);

// Every field but the built-in model identity, as a table; integers above the largest TOML integer are stored
// as that.
toml::table llm_table(const LlmConfig& config);

}  // namespace zarn::config::internal
