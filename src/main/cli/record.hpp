#pragma once
// The parsed command line: `Cli` holds the log level and exactly one command, each command a record with
// one field per argument, already converted and with its defaults filled in. The definition (table.cpp)
// fills these records through pointers to their fields, so the two cannot disagree. Plain values.

#include <string>
#include <variant>

#include "main/cli/records_first.hpp"
#include "main/cli/records_second.hpp"

namespace zarn::main {

// In declaration order, which is also the order of the definition and of the help.
using Command =
    std::variant<Daemon, PromptHint, SessionContext, Index, Skeleton, Capsule, Impact, Flow, Hooks,
                 MergeDriver, DaemonCmd, Init, Mcp, Setup, SetupAgents, Compress, SetupLlm, Verify, Daemons,
                 SearchHook, SearchHint, ReadHint, Cap, BashCap, EditHint, Answer, Search, StopGate, Shield,
                 UsageReport, Savings, BulkIndex, LspIndex, Shard, Workspace>;

struct Cli {
  std::string log_level;  // the option, else ZARN_LOG_LEVEL, else "warn"
  Command command;
};

}  // namespace zarn::main
