#pragma once
// `zarn read-hint`: the agent's file-read hook. When the agent is about to read a whole large file whose
// symbols the index holds and whose skeleton is much smaller, the skeleton is written under
// `.zarn/read-hints/` and the read is pointed at it, once per session and file; the skeleton says how to
// read single bodies by line range. It never talks to the daemon, and nothing that goes wrong reaches the
// agent: every failure leaves the read as it was. The command's main thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/json_fwd.hpp"
#include "main/environment.hpp"

namespace zarn::main::hooks {

namespace fs = std::filesystem;

// The tool input that points a whole read of a qualifying file at its freshly written skeleton, for the
// repository at `root`; the session's marker is written with it. None when the read goes ahead as asked.
std::optional<Json> read_hint_input(const Json& payload, const fs::path& root, const Environment& env);

// Reads the payload from standard input and prints the answer in the shape of `protocol`, or nothing.
// Always 0.
int read_hint(std::string_view protocol, const Environment& env);

}  // namespace zarn::main::hooks
