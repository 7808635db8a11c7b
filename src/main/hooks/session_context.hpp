#pragma once
// `zarn session-context`: the hook an agent host runs when a session starts. A resumed or compacted session
// has lost what it knew of this workspace's daemon; the hook reminds it, in one line, that the daemon serves
// the workspace and which tools it offers. Silent on every other path, exit status 0 always. Main thread
// of the command line.

#include <string>

#include "base/json_fwd.hpp"
#include "main/cli/record.hpp"
#include "main/environment.hpp"

namespace zarn::main::hooks {

// The reminder for a session started by `source`, from the daemon's `index_status` result; empty when the
// index holds no symbol.
std::string session_reminder(std::string_view source, const Json& index_status);

int session_context(const SessionContext& command, const Environment& env = process_environment);

}  // namespace zarn::main::hooks
