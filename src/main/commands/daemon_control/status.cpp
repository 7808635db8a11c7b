#include <fmt/core.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include "base/time.hpp"
#include "db/graph_db/graph_db.hpp"
#include "db/graph_db/stats.hpp"
#include "main/commands/daemon_control/actions.hpp"
#include "main/commands/query_support.hpp"
#include "platform/fs.hpp"
#include "protocol/client.hpp"
#include "utils/paths.hpp"

namespace zarn::main::commands::daemon_control {
namespace {

using namespace std::chrono_literals;

constexpr size_t kLogLines = 50;
constexpr auto kFollowPoll = 250ms;
constexpr size_t kLabelWidth = 8;
constexpr std::string_view kRule = "──────────────────────────────────────────";

// "45s", "12m", "2h01m", "3d04h".
std::string uptime_text(int64_t seconds) {
  if (seconds < 60) return fmt::format("{}s", seconds);
  if (seconds < 3600) return fmt::format("{}m", seconds / 60);
  if (seconds < 86400) return fmt::format("{}h{:02}m", seconds / 3600, seconds % 3600 / 60);
  return fmt::format("{}d{:02}h", seconds / 86400, seconds % 86400 / 3600);
}

// Since the daemon wrote its pid file, the first thing it does once it commits to running.
std::string uptime_of(const DaemonFiles& files) {
  std::optional<platform::FileInfo> info = platform::file_info(files.pid_file);
  if (!info) return "unknown";
  const int64_t now_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(time::SystemClock::now().time_since_epoch())
          .count();
  return uptime_text(std::max<int64_t>(0, (now_ns - info->mtime_ns) / 1'000'000'000));
}

std::string index_counts(const fs::path& root) {
  const fs::path db_path = utils::index_db_path(root);
  if (!platform::file_info(db_path)) return "none yet";
  try {
    const db::IndexStats stats = db::get_stats(db::GraphDb::open_read_only(db_path));
    return db::counts_text(stats);
  } catch (const std::exception& e) {
    return fmt::format("unreadable ({})", e.what());
  }
}

std::string box(std::string_view title, const std::vector<std::pair<std::string_view, std::string>>& rows) {
  std::string text = fmt::format("┌─ {}\n", title);
  for (const auto& [label, value] : rows) text += fmt::format("│ {:<{}} {}\n", label, kLabelWidth, value);
  return text + fmt::format("└{}\n", kRule);
}

}  // namespace

void status(const DaemonFiles& files) {
  std::optional<platform::Pid> pid = running_daemon(files);
  std::string state = "stopped";
  if (pid) {
    const bool ready = protocol::daemon_reachable(files.endpoint) && platform::file_info(files.healthy);
    state = ready ? "running" : "starting" + index_lock_holder(files.root);
  }
  write_out(stdout, box("zarn daemon — " + files.root.string(), {{"state", state},
                                                                 {"pid", pid ? std::to_string(*pid) : "-"},
                                                                 {"uptime", pid ? uptime_of(files) : "-"},
                                                                 {"socket", files.endpoint.string()},
                                                                 {"index", index_counts(files.root)}}));
}

void logs(const DaemonFiles& files, bool follow) {
  std::optional<std::string> tail = file_tail(files.log, kLogLines);
  if (!tail && !follow) {
    write_out(stdout, fmt::format("No daemon log at {} yet\n", files.log.string()));
    return;
  }
  write_out(stdout, tail.value_or(""));
  if (!follow) return;
  uint64_t offset = platform::file_info(files.log).value_or(platform::FileInfo{}).size;
  std::fflush(stdout);
  for (;;) {
    std::this_thread::sleep_for(kFollowPoll);
    std::optional<platform::FileInfo> info = platform::file_info(files.log);
    if (!info || info->size == offset) continue;
    if (info->size < offset) offset = 0;  // cut or replaced: read it from its start
    std::ifstream in(files.log, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(offset));
    std::string chunk(info->size - offset, '\0');
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    chunk.resize(static_cast<size_t>(in.gcount()));
    offset += chunk.size();
    write_out(stdout, chunk);
    std::fflush(stdout);
  }
}

}  // namespace zarn::main::commands::daemon_control
