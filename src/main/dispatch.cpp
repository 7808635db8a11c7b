#include "main/dispatch.hpp"

#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "base/overloaded.hpp"
#include "base/text.hpp"
#include "main/cli/parse.hpp"
#include "main/commands/answer.hpp"
#include "main/commands/bulk_index.hpp"
#include "main/commands/cap.hpp"
#include "main/commands/capsule.hpp"
#include "main/commands/compress.hpp"
#include "main/commands/daemon.hpp"
#include "main/commands/daemon_cmd.hpp"
#include "main/commands/daemons.hpp"
#include "main/commands/hooks.hpp"
#include "main/commands/impact.hpp"
#include "main/commands/index.hpp"
#include "main/commands/init.hpp"
#include "main/commands/lsp_index.hpp"
#include "main/commands/mcp.hpp"
#include "main/commands/merge_driver.hpp"
#include "main/commands/savings.hpp"
#include "main/commands/search.hpp"
#include "main/commands/setup.hpp"
#include "main/commands/setup_agents/setup_agents.hpp"
#include "main/commands/setup_llm.hpp"
#include "main/commands/shard.hpp"
#include "main/commands/shield.hpp"
#include "main/commands/skeleton.hpp"
#include "main/commands/usage_report.hpp"
#include "main/commands/verify.hpp"
#include "main/commands/workspace.hpp"
#include "main/hooks/bash_cap.hpp"
#include "main/hooks/edit_hint.hpp"
#include "main/hooks/prompt_hint.hpp"
#include "main/hooks/read_hint.hpp"
#include "main/hooks/search_hint.hpp"
#include "main/hooks/search_hook.hpp"
#include "main/hooks/session_context.hpp"
#include "main/hooks/stop_gate.hpp"
#include "main/logging/setup.hpp"
#include "platform/system.hpp"

namespace zarn::main {
namespace {

void write_all(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

void report(std::string_view report) {
  write_all(stderr, "Error: " + std::string(report) + "\n");
}

}  // namespace

int run_command(const Command& command) {
  return std::visit(Overloaded{
                        [](const Setup& c) { return commands::setup(c); },
                        [](const Compress& c) {
                          commands::compress(c.file.string(), c.level, c.llm);
                          return 0;
                        },
                        [](const Hooks& c) {
                          commands::hooks(c);
                          return 0;
                        },
                        [](const MergeDriver& c) {
                          commands::merge_driver(c);
                          return 0;
                        },
                        [](const Index& c) { return commands::index(c); },
                        [](const Verify& c) { return commands::verify(c); },
                        [](const Shield& c) { return commands::shield(c); },
                        [](const Skeleton& c) {
                          commands::skeleton(c);
                          return 0;
                        },
                        [](const Impact& c) {
                          commands::impact(c);
                          return 0;
                        },
                        [](const Flow& c) {
                          commands::flow(c);
                          return 0;
                        },
                        [](const Init& c) { return commands::init(c); },
                        [](const Answer& c) { return commands::answer(c); },
                        [](const Search& c) { return commands::search(c); },
                        [](const Capsule& c) { return commands::capsule(c); },
                        [](const SetupLlm& c) { return commands::setup_llm(c); },
                        [](const Cap& c) { return commands::cap(c.tokens); },
                        [](const DaemonCmd& c) { return commands::daemon_cmd(c); },
                        [](const Daemons& c) { return commands::daemons(c); },
                        [](const Savings& c) { return commands::savings(c); },
                        [](const UsageReport& c) { return commands::usage_report(c); },
                        [](const Mcp& c) { return commands::run_mcp(c); },
                        [](const Daemon& c) { return commands::daemon(c); },
                        [](const SetupAgents& c) { return commands::run_setup_agents(c); },
                        [](const BashCap& c) {
                          hooks::run_bash_cap(c.protocol, process_environment);
                          return 0;
                        },
                        [](const StopGate& c) {
                          hooks::run_stop_gate(c.workspace, process_environment);
                          return 0;
                        },
                        [](const SearchHint&) { return hooks::search_hint(); },
                        [](const ReadHint& c) { return hooks::read_hint(c.protocol, process_environment); },
                        [](const EditHint&) { return hooks::edit_hint(process_environment); },
                        [](const LspIndex& c) { return commands::lsp_index(c); },
                        [](const BulkIndex& c) { return commands::bulk_index(c); },
                        [](const PromptHint& c) { return hooks::prompt_hint(c); },
                        [](const SessionContext& c) { return hooks::session_context(c); },
                        [](const SearchHook&) { return hooks::search_hook(); },
                        [](const Shard& c) { return commands::shard(c); },
                        [](const Workspace& c) { return commands::workspace(c); },
                    },
                    command);
}

namespace {

// The columns help pages are fitted to: `COLUMNS` when it is a positive number, else the width of the
// terminal that standard output is; none when output goes elsewhere.
std::optional<size_t> help_width(const Environment& env) {
  if (const std::optional<std::string> columns = env("COLUMNS")) {
    if (const std::optional<uint64_t> value = text::parse_unsigned_decimal(*columns); value && *value > 0)
      return static_cast<size_t>(*value);
  }
  return platform::terminal_columns(STDOUT_FILENO);
}

}  // namespace

int dispatch(std::span<const std::string_view> args, const Environment& env) {
  auto parsed = cli::parse(args, env, help_width(env));
  if (auto* exit = std::get_if<cli::Exit>(&parsed)) {
    write_all(stdout, exit->out);
    write_all(stderr, exit->err);
    return exit->status;
  }
  const Cli& cli = std::get<Cli>(parsed);
  logging::set_up_logging(cli.log_level, std::holds_alternative<Daemon>(cli.command), env);
  try {
    return run_command(cli.command);
  } catch (const Error& e) {
    report(e.report());
  } catch (const std::exception& e) {
    report(e.what());
  }
  return 1;
}

}  // namespace zarn::main
