#pragma once
// Runs the real zarn-core, as an agent or a person would, through the process runner. Any test thread.

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "platform/process.hpp"

namespace zarn::testing {

namespace fs = std::filesystem;

struct ZarnRun {
  std::vector<std::string> args;
  std::string input;                                     // its standard input
  std::vector<std::pair<std::string, std::string>> env;  // on top of the test's sandboxed one
  fs::path cwd;                                          // empty: the test's
  std::chrono::milliseconds timeout = std::chrono::seconds(60);
};

struct ZarnResult {
  int status = -1;  // the exit code; -1 when a signal or the timeout ended it
  std::string out;
  std::string err;
};

ZarnResult zarn_run(const ZarnRun& run);

}  // namespace zarn::testing
