#include "main/commands/daemons.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <thread>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "main/cli/table.hpp"
#include "main/commands/query_support.hpp"
#include "platform/fs.hpp"
#include "protocol/client.hpp"
#include "utils/paths.hpp"

namespace zarn::main::commands {
namespace {

// Probes at once; a dead member costs up to 2.8 s and a hung one 7.8 s, so they must not queue.
constexpr size_t kMaxProbeThreads = 32;
constexpr int64_t kSecondsPerHour = 3600;
constexpr int64_t kSecondsPerMinute = 60;
// The reply's members, as the row names them.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kStatusKeys = {{
    {"daemon_version", "version"},
    {"status", "status"},
    {"total_nodes", "nodes"},
    {"daemon_uptime_s", "uptime_s"},
}};

Json probe(const std::string& workspace, const std::string& endpoint) {
  Json row{{"workspace", workspace}, {"socket", endpoint}};
  if (std::optional<Json> reply = protocol::daemon_call(endpoint, "index_status", Json::object())) {
    row["alive"] = true;
    row["stats_available"] = true;
    if (reply->is_object()) {
      for (const auto& [from, to] : kStatusKeys) {
        if (auto it = reply->find(from); it != reply->end()) row[std::string(to)] = *it;
      }
    }
  } else {
    row["alive"] = protocol::daemon_reachable(endpoint);
    row["stats_available"] = false;
  }
  return row;
}

bool is_alive(const Json& row) {
  return row.value("alive", false);
}

size_t live_count(const std::vector<Json>& rows) {
  return static_cast<size_t>(std::count_if(rows.begin(), rows.end(), is_alive));
}

int64_t integer_or_zero(const Json& row, std::string_view key) {
  auto it = row.find(key);
  return it != row.end() && it->is_number_integer() ? it->get<int64_t>() : 0;
}

// "59m" below an hour, else "2h01m".
std::string uptime_text(int64_t seconds) {
  seconds = std::max<int64_t>(seconds, 0);
  if (seconds < kSecondsPerHour) return fmt::format("{}m", seconds / kSecondsPerMinute);
  return fmt::format("{}h{:02}m", seconds / kSecondsPerHour, seconds % kSecondsPerHour / kSecondsPerMinute);
}

// Set only for a daemon that runs an older build than this program.
std::string build_note(const Json& row, std::string_view workspace) {
  const std::string version = json::text_or(row, "version", "");
  if (version.empty() || version == cli::kVersion) return {};
  std::optional<std::array<uint64_t, 3>> theirs = parse_version_parts(version);
  std::optional<std::array<uint64_t, 3>> ours = parse_version_parts(cli::kVersion);
  if (!theirs || !ours || !(*theirs < *ours)) return {};
  return fmt::format(
      "  ← serving an OLD build; this engine is v{} (restart: cd {} && zarn daemon-cmd restart)",
      cli::kVersion, workspace);
}

std::string row_line(const Json& row) {
  const std::string workspace = json::text_or(row, "workspace", "?");
  if (!is_alive(row))
    return fmt::format("  ○ {}  (stale entry — not counted, cleaned on next start)\n", workspace);
  if (!row.value("stats_available", false)) {
    return fmt::format("  ● {}  (alive; stats unavailable — the daemon did not answer index_status)\n",
                       workspace);
  }
  return fmt::format("  ● {}  (v{}, {} nodes, up {}){}\n", workspace, json::text_or(row, "version", "?"),
                     integer_or_zero(row, "nodes"), uptime_text(integer_or_zero(row, "uptime_s")),
                     build_note(row, workspace));
}

}  // namespace

std::optional<std::array<uint64_t, 3>> parse_version_parts(std::string_view version) {
  version = version.substr(0, version.find('-'));
  std::vector<std::string_view> parts = text::split(version, '.');
  if (parts.size() < 3) return std::nullopt;
  std::array<uint64_t, 3> numbers{};
  for (size_t i = 0; i < numbers.size(); ++i) {
    std::string_view part = parts[i];
    if (part.starts_with('+')) part.remove_prefix(1);
    auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), numbers[i]);
    if (part.empty() || error != std::errc() || end != part.data() + part.size()) return std::nullopt;
  }
  return numbers;
}

std::vector<Json> probe_daemons(const Json& registry) {
  std::vector<std::pair<std::string, std::string>> members;
  if (registry.is_object()) {
    for (const auto& [workspace, endpoint] : registry.items()) {
      if (endpoint.is_string()) members.emplace_back(workspace, endpoint.get<std::string>());
    }
  }
  std::vector<Json> rows(members.size());
  std::atomic<size_t> next{0};
  {
    std::vector<std::jthread> threads;
    for (size_t t = 0; t < std::min(members.size(), kMaxProbeThreads); ++t) {
      threads.emplace_back([&] {
        for (size_t i; (i = next.fetch_add(1)) < members.size();)
          rows[i] = probe(members[i].first, members[i].second);
      });
    }
  }
  std::stable_sort(rows.begin(), rows.end(), [](const Json& a, const Json& b) {
    if (is_alive(a) != is_alive(b)) return is_alive(a);
    return json::text_or(a, "workspace", "") < json::text_or(b, "workspace", "");
  });
  return rows;
}

std::string daemons_table(const std::vector<Json>& rows) {
  std::string text = fmt::format("zarn daemons — {} live workspace(s)\n", live_count(rows));
  if (rows.empty()) return text + "  (registry empty — no daemon has ever registered on this machine)\n";
  for (const Json& row : rows) text += row_line(row);
  return text;
}

std::string daemons_json(const std::vector<Json>& rows) {
  return json::pretty(Json{{"daemons", rows}, {"live", live_count(rows)}});
}

int daemons(const Daemons& command) {
  std::optional<fs::path> home = utils::home_dir();
  if (!home) throw Error("cannot resolve the home directory");
  std::optional<std::string> text = platform::read_file(*home / ".zarn" / "daemons.json");
  const Json registry = text ? json::try_parse(*text).value_or(Json()) : Json();
  const std::vector<Json> rows = probe_daemons(registry);
  write_out(stdout, command.json ? daemons_json(rows) : daemons_table(rows));
  return 0;
}

}  // namespace zarn::main::commands
