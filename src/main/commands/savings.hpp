#pragma once
// `zarn savings [--days N] [--since-ts T] [--label L] [--export]`: the savings ledger of the repository
// around the working folder: how the prompt hook classified prompts, the served-against-held-out sessions of
// the randomized measurement (asked of the running daemon, and left out without one), and the measured
// per-call token savings, optionally exported as Markdown. Main thread of the command line.

#include <cstdint>
#include <string>

#include "base/json_fwd.hpp"
#include "db/graph_db/stats.hpp"
#include "main/cli/record.hpp"

namespace zarn::main::commands {

// 0 once the ledger is printed, also without an index. Throws `Error` when the index does not open, the
// savings query fails, or the export cannot be written (after the report is printed).
int savings(const Savings& command);

// 999 as "999", 1 500 as "1.5K", 2 500 000 as "2.5M".
std::string compact_count(int64_t count);

// One side of the measurement court: "7 session(s), 2 in progress - avg over 5 settled: 12 turns, 3400
// output tok".
std::string format_court_side_stats(const Json& side);

// The court block of a `savings_ledger` reply, starting with its empty line; empty when neither side has a
// session.
std::string court_block(const Json& reply);

// The measured section: totals and the breakdown by tool, under the window's name.
std::string measured_section(const db::TokenSavingsReport& report, std::string_view window);

// The exported Markdown; `now` is Unix seconds. Throws `Error` when the period's start date is beyond the
// calendar.
std::string savings_markdown(const db::TokenSavingsReport& report, int64_t now);

}  // namespace zarn::main::commands
