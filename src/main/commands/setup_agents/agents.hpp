#pragma once
// The coding agents that `setup-agents` knows, in the order its menu shows them: where each one keeps its
// instructions and, for those that read one in the project, its MCP configuration. Constants; any thread.

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace zarn::main::commands::setup_agents {

// How an MCP file names the servers it starts, which decides where zarn's entry goes in it.
enum class McpShape : unsigned char {
  mcp_servers,     // "mcpServers" → "zarn" → command, args
  vscode_servers,  // "servers" → "zarn" → type "stdio", command, args
  zed_servers,     // "context_servers" → "zarn" → command → path, args
  nested_servers,  // "mcp" → "servers" → "zarn" → command, args
};

struct McpFile {
  std::string_view path;  // relative to the project root
  McpShape shape = McpShape::mcp_servers;
};

// Where the MCP entry of an agent goes beyond its project file, if anywhere.
enum class ExtraMcp : unsigned char {
  none,
  user_claude,  // the per-user `.claude.json` in the home folder
  zcode,        // `.agents/mcp.json` when it already lists servers, else `.zcode/config.json`
};

struct Agent {
  std::string_view label;
  std::span<const std::string_view> folders;  // made below the root, in this order, before any file
  std::string_view rule_file;                 // relative to the root
  std::optional<McpFile> mcp_file;
  ExtraMcp extra = ExtraMcp::none;
};

namespace folders {
inline constexpr std::string_view kClaude[] = {".claude"};
inline constexpr std::string_view kCursor[] = {".cursor", ".cursor/rules"};
inline constexpr std::string_view kWindsurf[] = {".windsurf", ".windsurf/rules"};
inline constexpr std::string_view kContinue[] = {".continue"};
inline constexpr std::string_view kAugment[] = {".augment"};
inline constexpr std::string_view kCopilot[] = {".github", ".vscode"};
inline constexpr std::string_view kZed[] = {".zed"};
inline constexpr std::string_view kKilo[] = {".kilocode", ".kilocode/rules"};
inline constexpr std::string_view kKiro[] = {".kiro", ".kiro/steering"};
inline constexpr std::string_view kTrae[] = {".trae", ".trae/rules"};
inline constexpr std::string_view kFirebase[] = {".idx"};
inline constexpr std::string_view kZCode[] = {".zcode"};
}  // namespace folders

inline constexpr std::array<Agent, 15> kAgents{{
    {"Claude Code", folders::kClaude, ".claude/CLAUDE.md", std::nullopt, ExtraMcp::user_claude},
    {"Cursor", folders::kCursor, ".cursor/rules/zarn.mdc", McpFile{".cursor/mcp.json"}},
    {"Windsurf", folders::kWindsurf, ".windsurf/rules/zarn.md", std::nullopt},
    {"Continue", folders::kContinue, ".continue/config.json", std::nullopt},
    {"Augment", folders::kAugment, ".augment/guidelines.md", std::nullopt},
    {"GitHub Copilot", folders::kCopilot, ".github/copilot-instructions.md",
     McpFile{".vscode/mcp.json", McpShape::vscode_servers}},
    {"Zed", folders::kZed, ".zed/rules.md", McpFile{".zed/settings.json", McpShape::zed_servers}},
    {"Codex (OpenAI)", {}, "AGENTS.md", std::nullopt},
    {"Kilo Code", folders::kKilo, ".kilocode/rules/zarn.md", std::nullopt},
    {"Kiro", folders::kKiro, ".kiro/steering/zarn.md", std::nullopt},
    {"Trae", folders::kTrae, ".trae/rules/project_rules.md", McpFile{".trae/mcp.json"}},
    {"Firebase Studio", folders::kFirebase, ".idx/airules.md", McpFile{".idx/mcp.json"}},
    {"Antigravity", {}, "AGENTS.md", std::nullopt},
    {"ZCode", folders::kZCode, "AGENTS.md", std::nullopt, ExtraMcp::zcode},
    {"Friday Code", {}, "friday.md", std::nullopt},
}};

}  // namespace zarn::main::commands::setup_agents
