#pragma once
// The files `workspace_setup` writes into a repository for agents, and the setup proposal it answers with.
// Any thread; two calls on one root race, and the last write of each file wins.

#include <filesystem>

#include "base/json_fwd.hpp"

namespace zarn::socket_server::tools::setup {

// Writes `.zarn/.gitattributes` (never creating `.zarn`) and zarn's section of `CLAUDE.md`, then returns
// what was written with the proposed workspace configuration. Never throws.
Json write_agent_setup_files(const std::filesystem::path& root);

}  // namespace zarn::socket_server::tools::setup
