#pragma once
// The scripted language server of fixtures/scripted_server.py, for the tests of the bridge.

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "platform/process.hpp"

namespace zarn::lsp::fixtures {

inline std::string scripted_server_path() {
  return (std::filesystem::path(ZARN_SOURCE_DIR) / "tests/lsp/fixtures/scripted_server.py").string();
}

// The command line that starts it in `mode`, as a `ZARN_LSP_<LANGUAGE>_CMD` value.
inline std::string scripted_server_command(const std::string& mode) {
  return "python3 " + scripted_server_path() + " " + mode;
}

inline platform::ChildProcess spawn_scripted_server(const std::string& mode) {
  return platform::ChildProcess::spawn({.argv = {"python3", scripted_server_path(), mode}});
}

// What the server wrote to a log of its own ($SCRIPTED_SERVER_LOG, $SCRIPTED_SERVER_TOLD): one JSON object
// a line.
inline std::vector<Json> logged_messages(const std::filesystem::path& log) {
  std::vector<Json> out;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) out.push_back(json::parse(line));
  return out;
}

}  // namespace zarn::lsp::fixtures
