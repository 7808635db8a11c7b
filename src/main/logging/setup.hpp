#pragma once
// Logging set-up: once per process, right after the command line is parsed and before any command runs.
// Called on the main thread; afterwards the sink is fixed for the life of the process.

#include <string>
#include <string_view>
#include <vector>

#include "main/environment.hpp"
#include "main/logging/filter.hpp"
#include "main/logging/line.hpp"

namespace zarn::main::logging {

// A complete filter that wins over the command line when every directive in it parses.
inline constexpr std::string_view kFilterVariable = "ZARN_LOG";
// The daemon logs INFO unless told otherwise, but keeps the model library's chatter (its target is
// `kModelLibraryLogTarget` of llm/backend/log_forward.hpp) at WARN.
inline constexpr std::string_view kDaemonFilter = "info,zarn_core_lib::llama_cpp=warn";

struct LogPlan {
  Filter filter;
  LineStyle style;
  std::vector<std::string> warnings;  // "ignoring ..." lines, written before the sink exists
};

// `log_level` is the filter text of the command line; `daemon` whether the command is `daemon`.
LogPlan plan_logging(std::string_view log_level, bool daemon, const Environment& env);

// Writes the plan's warnings to standard error and installs the sink.
void set_up_logging(std::string_view log_level, bool daemon, const Environment& env);

}  // namespace zarn::main::logging
