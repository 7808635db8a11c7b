#pragma once
// zarn's entry in an agent's MCP configuration: the server that starts `<program> mcp --workspace <root>`,
// in the shape that file uses, merged into what the file already holds. Main thread.

#include <filesystem>
#include <functional>
#include <string_view>

#include "base/json_fwd.hpp"
#include "main/commands/setup_agents/agents.hpp"

namespace zarn::main::commands::setup_agents {

namespace fs = std::filesystem;

// The entry alone, as a file that holds nothing else would be written.
Json mcp_entry(McpShape shape, const fs::path& program, const fs::path& root);

enum class Merged : unsigned char { written, not_an_object };

// Merges `entry` into the JSON object in `file`: a missing or blank file gets the entry alone; keys zarn does
// not own stay. Text that is not a JSON object is left as it is. `before_write` runs once the file is known
// to be written. Throws `Error` when the file cannot be read or written.
Merged merge_mcp_entry(const fs::path& file, const Json& entry, const std::function<void()>& before_write);

// The servers listed under "mcpServers" in `file`; false when it is missing, unreadable, not JSON, or lists
// none.
bool lists_mcp_servers(const fs::path& file);

// JSON as zarn writes agents' files: keys in byte order at every level, two blanks of indent, no final
// newline.
std::string agent_json_text(const Json& value);

}  // namespace zarn::main::commands::setup_agents
