#pragma once
// zarn's entry in an agent's MCP configuration: the server that starts `<program> mcp --workspace <root>`,
// in the shape that file uses, merged into what the file already holds. Main thread.

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string_view>

#include "main/commands/setup_agents/agents.hpp"
#include "main/commands/setup_agents/user_file.hpp"

namespace zarn::main::commands::setup_agents {

namespace fs = std::filesystem;

enum class Merged : unsigned char { written, not_an_object };

struct McpTarget {
  fs::path file;
  McpShape shape = McpShape::mcp_servers;
  mode_t new_mode = kProjectFileMode;  // when the file is made
  std::function<void()> before_write;  // runs once the file is known to be written
};

// Merges zarn's entry into the JSON object in the target's file: a missing or blank file gets the entry
// alone; keys zarn does not own stay. Text that is not a JSON object is left as it is. Throws `Error` when
// the file cannot be read or written.
Merged merge_mcp_entry(const McpTarget& target, const fs::path& program, const fs::path& root);

// Whether `file` lists servers under "mcpServers"; false when it is missing, unreadable or not JSON.
bool lists_mcp_servers(const fs::path& file);

}  // namespace zarn::main::commands::setup_agents
