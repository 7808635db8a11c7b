#pragma once
// `zarn usage-report [--days N] [--json]`: the usage ledger of the repository around the working folder,
// for a bug report, straight from its index with no daemon. Main thread of the command line.

#include <string>

#include "main/cli/record.hpp"
#include "memory/usage_report.hpp"

namespace zarn::main::commands {

// 0 once the report is printed, also without an index. Throws `Error` when the index fails to open or read.
int usage_report(const UsageReport& command);

// The report as Markdown, for a person or a bug report to embed.
std::string usage_report_markdown(const memory::UsageReport& report);

}  // namespace zarn::main::commands
