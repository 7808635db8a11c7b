#pragma once
// The human form of the `verify` command's report: sections of findings, then the verdict line. Pure.

#include <optional>
#include <string>
#include <vector>

#include "test_runner/runner/test_run.hpp"
#include "verify/report.hpp"
#include "verify/task_constraints.hpp"

namespace zarn::main::commands {

using TestRuns = std::vector<test_runner::TestRun>;

// Every line ends with a line feed. `runs` is set when the impacted tests were run (`--run-tests`).
std::string render_verify_report(const verify::VerifyReport& report,
                                 const std::optional<verify::SpecReport>& spec,
                                 const std::optional<TestRuns>& runs = std::nullopt);

// The verdict line: the engine's summary, or what the test runs say.
std::string verdict_line(const verify::VerifyReport& report, const std::optional<TestRuns>& runs);

}  // namespace zarn::main::commands
