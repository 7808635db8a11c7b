#pragma once
// What `setup-agents` writes for the agents a person picked, apart from the menu that picks them, so that it
// can be driven without a terminal. For each agent: its folders, zarn's block in its rule file, and zarn's
// entry in each MCP file it reads. Files that belong to the user are rewritten whole through a temporary
// file, keeping their mode, the links that lead to them, and every key and value zarn does not own. Main
// thread.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::main::commands::setup_agents {

namespace fs = std::filesystem;

// The body of zarn's block in every rule file; it ends in a newline, which the end marker follows.
inline constexpr std::string_view kRuleBody = R"md(## zarn - Context Engine

zarn is active in this project. Use the MCP tools provided by zarn for all code exploration tasks.

### Primary Tool
- `run_pipeline` - Use this for every task. Single call that returns context capsule + impact graph + session memory.

### Other Tools (use only when run_pipeline is insufficient)
- `get_skeleton` - Preferred over reading files directly (70-90% token savings)
- `get_impact_graph` - Deep impact analysis of a specific symbol
- `search_logic_flow` - Trace execution paths between two symbols

### Workflow
1. Call `run_pipeline("your task description")` first - always
2. Use `get_skeleton` for more detail on specific files
3. Make targeted changes based on context returned
)md";

struct SetupTarget {
  fs::path root;                 // the project
  fs::path program;              // what the MCP entries start
  std::optional<fs::path> home;  // none: the per-user file is left out
};

using Say = std::function<void(std::string_view line)>;

// Sets up the agents at `chosen` (positions in `kAgents`, handled in table order). A file that is in the way
// of a folder, or an MCP file that is not a JSON object, is left alone with a line through `say`. Returns the
// labels of the agents set up. Throws `Error` when a folder or file cannot be made, read or written; what
// was written before stays.
std::vector<std::string_view> configure_agents(const SetupTarget& target, std::span<const size_t> chosen,
                                               const Say& say);

}  // namespace zarn::main::commands::setup_agents
