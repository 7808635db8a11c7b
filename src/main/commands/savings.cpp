#include "main/commands/savings.hpp"

#include <fmt/core.h>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/time.hpp"
#include "config/llm_config.hpp"
#include "main/commands/query_support.hpp"
#include "mcp_stdio/daemon_client.hpp"
#include "platform/fs.hpp"
#include "utils/paths.hpp"
#include "utils/zarn_dir.hpp"

namespace zarn::main::commands {
namespace {

constexpr mode_t kExportMode = 0644;

struct Activity {
  db::ActivityCounts counts;
  int64_t late = 0;
};

// Zero counts when a query fails: the ledger still shows the measured savings.
Activity read_activity(const db::GraphDb& index, int64_t days, int64_t now) {
  Activity activity;
  try {
    activity.counts = db::count_activity_by_kind(index, days, now);
  } catch (const std::exception&) {
  }
  try {
    activity.late = db::count_late_hints_since(index, days, now);
  } catch (const std::exception&) {
  }
  return activity;
}

std::string activity_text(const Activity& activity) {
  const db::ActivityCounts& counts = activity.counts;
  if (counts.prompts_analyzed <= 0) {
    return "    no classified prompts in this window (prompt classification needs a hook-capable agent; "
           "measured "
           "tool-call savings appear here when calls happen)\n";
  }
  std::string text = fmt::format(
      "    {} prompt(s) analyzed: {} silence(s) (task already oriented - zarn stayed out of the way), {} "
      "orientation hint(s) served\n",
      counts.prompts_analyzed, counts.silences, counts.hints_served);
  if (counts.held_out > 0) {
    text += fmt::format(
        "    {} prompt(s) held out for measurement (randomized A/B - your own control group; disable with "
        "holdback_pct = 0 in .zarn/zarn.toml)\n",
        counts.held_out);
  }
  if (activity.late > 0) {
    text += fmt::format(
        "    {} orientation(s) finished after the hook client's budget (3 s by default) and never reached "
        "the "
        "agent - long prompts are slow on this index\n",
        activity.late);
  }
  return text;
}

// The running daemon's court; empty when it is not there, fails or is late.
std::string asked_court(const fs::path& root, int64_t days) {
  try {
    return court_block(mcp_stdio::call_daemon_new_session(utils::daemon_pipe_name(root), "savings_ledger",
                                                          Json{{"days", days}}));
  } catch (const std::exception&) {
    return {};
  }
}

std::string tip() {
  const config::LlmConfig settings = config::load_llm_config();
  if (settings.enabled || settings.onboarding_prompted) return {};
  return "  💡 Tip: enable local LLM compression for an extra ~30% savings.\n"
         "     Run  zarn setup-llm   (optional, ~3.5 GB download, runs locally).\n\n";
}

}  // namespace

int savings(const Savings& command) {
  const fs::path root = working_root();
  const fs::path db_path = utils::index_db_path(root);
  if (!platform::file_info(db_path)) {
    write_out(stdout, "No index found. Run `zarn init` first.\n");
    return 0;
  }
  const db::GraphDb index = db::GraphDb::open(db_path);  // its error names the file
  const int64_t now = time::unix_seconds(time::SystemClock::now());
  const std::string window = command.label.value_or(fmt::format("last {} days", command.days));
  const db::TokenSavingsReport report =
      db::token_savings_stats(index, command.since_ts, command.days, window, now);

  std::string text = fmt::format(
      "\n  zarn Savings Ledger ({})\n\n  ACTIVITY - prompt classification against the index\n", window);
  const Activity activity = read_activity(index, command.days, now);
  text += activity_text(activity);
  // Without classified prompts the court has nothing to weigh, and the daemon is not asked.
  if (activity.counts.prompts_analyzed > 0) text += asked_court(root, command.days);
  text += "\n";
  if (report.total_calls == 0) {
    write_out(stdout, text);
    return 0;
  }
  text += measured_section(report, window) + "\n" + tip();
  write_out(stdout, text);
  if (command.export_report) {
    const fs::path target = root / ".zarn" / "token-savings-report.md";
    utils::write_zarn_file(root, target.filename().native(), savings_markdown(report, now), kExportMode);
    write_out(stdout, fmt::format("  Report exported to {}\n\n", target.string()));
  }
  return 0;
}

}  // namespace zarn::main::commands
