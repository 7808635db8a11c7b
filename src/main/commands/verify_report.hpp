#pragma once
// The human form of the `verify` command's report: sections of findings, then the verdict line. Pure.

#include <optional>
#include <string>

#include "verify/report.hpp"
#include "verify/task_constraints.hpp"

namespace zarn::main::commands {

// Every line ends with a line feed.
std::string render_verify_report(const verify::VerifyReport& report,
                                 const std::optional<verify::SpecReport>& spec);

}  // namespace zarn::main::commands
