#include "main/commands/usage_report.hpp"

#include <fmt/core.h>

#include "base/json.hpp"
#include "base/time.hpp"
#include "main/commands/query_support.hpp"
#include "platform/fs.hpp"
#include "utils/paths.hpp"

namespace zarn::main::commands {
namespace {

std::string stamp(int64_t seconds) {
  return time::format_rfc3339_utc(time::from_unix_seconds(seconds));
}

std::string tools_section(const memory::UsageReport& report) {
  if (report.tools.empty()) return "No tool calls in this window.\n\n";
  std::string text =
      "## Tools\n\n| Tool | Calls | Failures | Median ms | p95 ms | Max ms |\n"
      "|------|------:|---------:|----------:|-------:|-------:|\n";
  for (const auto& t : report.tools) {
    text += fmt::format("| {} | {} | {} | {} | {} | {} |\n", t.tool, t.calls, t.failures, t.median_ms,
                        t.p95_ms, t.max_ms);
  }
  text += "\n## Slowest calls\n\n| Tool | ms | At (UTC) |\n|------|---:|----------|\n";
  for (const auto& s : report.slowest)
    text += fmt::format("| {} | {} | {} |\n", s.tool, s.duration_ms, stamp(s.created_at));
  return text + "\n";
}

std::string prompt_hint_section(const memory::UsageReport& report) {
  std::string text = "## prompt_hint decisions\n\n";
  if (report.prompt_hints.empty()) return text + "No prompt_hint decisions in this window.\n\n";
  text += "| Kind | Count |\n|------|------:|\n";
  for (const auto& k : report.prompt_hints) text += fmt::format("| {} | {} |\n", k.kind, k.count);
  return text + "\n";
}

}  // namespace

std::string usage_report_markdown(const memory::UsageReport& report) {
  std::string text = fmt::format("# zarn usage report (last {} days)\n\n", report.days);
  text += fmt::format("{} tool call(s) since {}.\n\n", report.total_calls, stamp(report.since));
  text += tools_section(report) + prompt_hint_section(report);
  text += fmt::format("## Savings\n\n- Calls measured: {}\n- Tokens saved: {}\n- Average saving: {:.1f}%\n",
                      report.savings.calls, report.savings.tokens_saved, report.savings.avg_pct);
  return text;
}

int usage_report(const UsageReport& command) {
  const fs::path db_path = utils::index_db_path(working_root());
  if (!platform::file_info(db_path)) {
    write_out(stdout, "No index found. Run `zarn init` first.\n");
    return 0;
  }
  const memory::UsageReport report = memory::build_usage_report(
      db::GraphDb::open_read_only(db_path), command.days, time::unix_seconds(time::SystemClock::now()));
  write_out(stdout, command.json ? json::pretty(report.to_value()) : usage_report_markdown(report));
  return 0;
}

}  // namespace zarn::main::commands
