#include "main/commands/setup_agents/setup_agents.hpp"

#include <fmt/core.h>

#include <array>
#include <cstdio>
#include <system_error>

#include "base/error.hpp"
#include "main/commands/setup_agents/agent_files.hpp"
#include "main/commands/setup_agents/agents.hpp"
#include "main/commands/setup_agents/menu.hpp"
#include "platform/user.hpp"
#include "utils/paths.hpp"

namespace zarn::main::commands {
namespace {

using namespace setup_agents;

constexpr std::string_view kNoTerminal =
    "setup-agents asks which agents to configure in an interactive menu, so it needs a terminal; run it from "
    "an interactive shell";

void print(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

fs::path project_root(const SetupAgents& command) {
  std::error_code error;
  const fs::path given = command.dir ? *command.dir : fs::current_path(error);
  if (error) throw Error::format("Cannot get the current folder: {}", error.message());
  fs::path root = fs::canonical(given, error);
  return error ? given : root;
}

std::vector<size_t> pick_agents() {
  std::array<std::string_view, kAgents.size()> labels;
  for (size_t i = 0; i < kAgents.size(); ++i) labels[i] = kAgents[i].label;
  return pick_items(labels);
}

}  // namespace

int run_setup_agents(const SetupAgents& command) {
  const fs::path root = project_root(command);
  if (!menu_terminal_available()) throw Error(std::string(kNoTerminal));
  print("\n  zarn — Setup AI Coding Agents\n\n");
  print("  Select which agents to configure (space to toggle, enter to confirm):\n\n");
  const std::vector<size_t> chosen = pick_agents();
  if (chosen.empty()) {
    print("  No agents selected.\n");
    return 0;
  }
  const std::optional<fs::path> program = platform::current_executable();
  if (!program) throw Error("Cannot find the path of this program");
  const SetupTarget target{.root = root, .program = *program, .home = utils::home_dir()};
  const std::vector<std::string_view> configured = configure_agents(target, chosen, print);
  print("\n");
  for (const std::string_view label : configured) print(fmt::format("  ✓ {}\n", label));
  print(fmt::format("\n  {} agents configured in {}\n\n", configured.size(), root.native()));
  return 0;
}

}  // namespace zarn::main::commands
