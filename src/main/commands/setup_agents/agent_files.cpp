#include "main/commands/setup_agents/agent_files.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <system_error>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "main/commands/setup_agents/agents.hpp"
#include "main/commands/setup_agents/mcp_entry.hpp"
#include "main/commands/setup_agents/user_file.hpp"
#include "socket_server/tools/setup/agent_block.hpp"

namespace zarn::main::commands::setup_agents {
namespace {

namespace agent_block = socket_server::tools::setup;

constexpr std::string_view kEmptyJsonRule = "{}\n";
// An empty line between the user's text and zarn's block.
constexpr std::string_view kBlockGap = "\n\n";
constexpr std::string_view kUserClaudeFile = ".claude.json";
constexpr std::string_view kZCodeConfig = ".zcode/config.json";
constexpr std::string_view kZCodeShared = ".agents/mcp.json";

bool exists_unfollowed(const fs::path& path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(path, error));
}

// A file that holds nothing but zarn blocks, which an earlier setup may have written where a folder belongs.
bool only_agent_blocks(const fs::path& file) {
  try {
    const std::optional<std::string> text = read_user_file(file);
    if (!text) return false;
    const std::string rest = agent_block::remove_agent_blocks(*text);
    return rest != *text && text::trim(rest).empty();
  } catch (const Error&) {
    return false;
  }
}

// False when a file of the user's holds the place of one of the agent's folders.
bool make_agent_folders(const fs::path& root, const Agent& agent, const Say& say) {
  for (const std::string_view name : agent.folders) {
    const fs::path folder = root / name;
    std::error_code error;
    if (fs::is_directory(folder, error)) continue;
    if (exists_unfollowed(folder)) {
      if (!only_agent_blocks(folder)) {
        say(fmt::format("  ! {} is a file, but {} expects a directory there — left untouched, {} skipped\n",
                        name, agent.label, agent.label));
        return false;
      }
      fs::remove(folder, error);
      if (error) throw Error::format("Cannot remove {}: {}", folder.native(), error.message());
    }
    make_folders(folder);
  }
  return true;
}

void write_rule_file(const fs::path& file) {
  if (file.extension() == ".json") {
    if (exists_unfollowed(file)) return;
    make_folders(file.parent_path());
    write_user_file(file, kEmptyJsonRule);
    return;
  }
  const std::optional<std::string> text = read_user_file(file);
  if (!text) make_folders(file.parent_path());
  write_user_file(file, agent_block::place_agent_block(text.value_or(""), kRuleBody, kBlockGap));
}

class AgentWriter {
public:
  AgentWriter(const SetupTarget& target, const Say& say) : target_(target), say_(say) {}

  bool configure(const Agent& agent) {
    if (!make_agent_folders(target_.root, agent, say_)) return false;
    write_rule_file(target_.root / agent.rule_file);
    if (agent.mcp_file) {
      const fs::path file = target_.root / agent.mcp_file->path;
      make_folders(file.parent_path());
      merge({.file = file, .shape = agent.mcp_file->shape});
    }
    switch (agent.extra) {
      case ExtraMcp::none:
        break;
      case ExtraMcp::user_claude:
        if (target_.home) merge({.file = *target_.home / kUserClaudeFile, .new_mode = kPrivateFileMode});
        break;
      case ExtraMcp::zcode:
        merge_zcode();
        break;
    }
    return true;
  }

private:
  void merge(const McpTarget& mcp) {
    if (merge_mcp_entry(mcp, target_.program, target_.root) == Merged::not_an_object) {
      say_(fmt::format("  ! {} could not be parsed — left untouched, zarn MCP entry NOT written\n",
                       mcp.file.native()));
    }
  }

  // ZCode reads the shared `.agents/mcp.json` when the project already keeps its servers there.
  void merge_zcode() {
    const fs::path config = target_.root / kZCodeConfig;
    const fs::path shared = target_.root / kZCodeShared;
    const bool use_shared = !exists_unfollowed(config) && lists_mcp_servers(shared);
    const fs::path file = use_shared ? shared : config;
    merge({.file = file,
           .shape = use_shared ? McpShape::mcp_servers : McpShape::nested_servers,
           .before_write = [&] { make_folders(file.parent_path()); }});
  }

  const SetupTarget& target_;
  const Say& say_;
};

}  // namespace

std::vector<std::string_view> configure_agents(const SetupTarget& target, std::span<const size_t> chosen,
                                               const Say& say) {
  AgentWriter writer(target, say);
  std::vector<std::string_view> configured;
  for (size_t index = 0; index < kAgents.size(); ++index) {
    if (std::find(chosen.begin(), chosen.end(), index) == chosen.end()) continue;
    if (writer.configure(kAgents[index])) configured.push_back(kAgents[index].label);
  }
  return configured;
}

}  // namespace zarn::main::commands::setup_agents
