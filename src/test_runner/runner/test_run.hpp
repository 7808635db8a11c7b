#pragma once
// Running the impacted tests of a change with the project's own test tools, one file at a time, bounded in
// files and time: every test process group is killed when its time is up, and whatever it left running
// once it ends. The `verify` command and the stop gate call it; it blocks the calling thread throughout and
// never fails: every problem becomes a skipped or failed entry. Any thread may call.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/json_fwd.hpp"

namespace zarn::test_runner {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// One test file's run, or why it did not run.
struct TestRun {
  std::string file;                  // as given
  std::string command;               // program and arguments joined by spaces, unquoted; empty when none ran
  std::optional<bool> passed;        // exit code 0; false on another code, a signal or a time-out
  std::optional<int32_t> exit_code;  // none on a time-out, a death by signal, or when none ran
  std::string output_tail;           // the end of the combined output; on a time-out, the time-out text first
  std::optional<std::string> skipped_reason;
  uint64_t duration_ms = 0;
};

OrderedJson to_json(const TestRun& run);

struct RunLimits {
  size_t max_files = 5;  // later files are skipped, whatever became of the first ones
  std::chrono::milliseconds budget = 300s;
  std::chrono::milliseconds per_file = 120s;
  std::chrono::milliseconds min_to_start = 5s;  // a file does not start with less of the budget left
};

inline constexpr size_t kOutputTailBytes = 2000;

// Runs the test files (relative to `root`, "/" separators) in order; one entry a file, in input order.
std::vector<TestRun> run_impacted_tests(const fs::path& root, const std::vector<std::string>& files,
                                        const RunLimits& limits = {});

}  // namespace zarn::test_runner
