#pragma once
// The agent's Stop hook: when the agent declares its work finished, the workspace's completion check runs,
// and findings that are nearly never wrong (files that no longer parse, imports of names that are gone,
// protected files changed, promised files missing, impacted tests not run or failing) block the stop once
// per agent session with a list of what to fix. Everything else stays silent, and so does every failure:
// the gate runs inside the agent's own work. The command's main thread.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.hpp"
#include "main/environment.hpp"
#include "test_runner/runner/test_run.hpp"
#include "verify/task_constraints.hpp"

namespace zarn::main::hooks {

namespace fs = std::filesystem;

// Reads the hook payload from standard input and prints at most one block answer line. `workspace` is the
// command's option; without it `CLAUDE_PROJECT_DIR`, then the current folder. Never throws.
void run_stop_gate(const std::optional<fs::path>& workspace, const Environment& env);

// The task: the first user message of the transcript that is neither bookkeeping of the agent host nor
// feedback of a hook, with the host's command and reminder tags removed. None when there is none, or when
// a line that is no UTF-8 comes first.
std::optional<std::string> first_task_text(const fs::path& transcript);

// An impacted test that this session has not touched.
struct UntouchedTest {
  std::string file;
  std::vector<std::string> references;
  bool runnable = true;  // false: a shared test helper
};

// The untouched entries of the report's `impacted_tests`; elements of another shape are passed over.
std::vector<UntouchedTest> lookup_touched(const Json& impacted_tests);

// The items for at most 3 pending dependents that are not tests themselves.
std::vector<std::string> format_verify_entries(const Json& dependents_pending);

// Items about impacted tests, and whether one of them blocks.
struct TestItems {
  std::vector<std::string> lines;
  bool blocking = false;
};

// The shared helpers among `tests`, and then a request to run each runnable one.
TestItems instruct_test_items(const std::vector<UntouchedTest>& tests);
// The shared helpers among `tests`, and then what went wrong in `runs`, the runs of the runnable ones.
TestItems ran_test_items(const std::vector<UntouchedTest>& tests,
                         const std::vector<test_runner::TestRun>& runs);

// The items for the first 5 elements of the report's `parse_errors` and the first 10 of its
// `broken_imports`; every element counts, and a missing or odd member shows a placeholder.
std::vector<std::string> parse_error_items(const Json& parse_errors);
std::vector<std::string> broken_import_items(const Json& broken_imports);
// The same for `broken_calls`.
std::vector<std::string> broken_call_items(const Json& broken_calls);

// What the gate decides on.
struct GateFindings {
  verify::SpecReport spec;
  std::vector<std::string> parse_errors;
  std::vector<std::string> broken_imports;
  TestItems tests;
  std::vector<std::string> dependents;  // never block on their own
  std::vector<std::string> out_of_scope;
  bool strict_scope = false;
};

// The reason text of the block; none when nothing blocks.
std::optional<std::string> block_reason(const GateFindings& findings);

}  // namespace zarn::main::hooks
