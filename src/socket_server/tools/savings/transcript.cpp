// The transcript store: one JSON-lines file a session in the workspace's transcript folder. Streamed chunks
// of one assistant message repeat its usage, so lines are merged by message id.

#include <cstdio>
#include <map>

#include "base/error.hpp"
#include "base/json.hpp"
#include "platform/fs.hpp"
#include "socket_server/tools/savings/readers.hpp"
#include "utils/read_file.hpp"

namespace zarn::socket_server::tools::savings {
namespace {

constexpr std::string_view kAssistantMark = "\"type\":\"assistant\"";

struct Usage {
  uint64_t output = 0;
  uint64_t cache_read = 0;
  uint64_t cache_write = 0;
};

// Settled when idle for the settle time; a time in the future or none counts as settled too.
bool is_settled(const std::optional<platform::FileInfo>& info, const SessionStores& stores) {
  if (!info) return true;
  const int64_t now_ns =
      std::chrono::duration_cast<std::chrono::nanoseconds>(stores.now.time_since_epoch()).count();
  if (info->mtime_ns > now_ns) return true;
  const int64_t idle_s = (now_ns - info->mtime_ns) / 1'000'000'000;
  return idle_s >= stores.settle.count();
}

}  // namespace

TranscriptRead read_transcript(const SessionStores& stores, std::string_view session_id, bool served) {
  if (!stores.transcript_dir) return {};
  const fs::path file = *stores.transcript_dir / (std::string(session_id) + ".jsonl");
  const std::optional<platform::FileInfo> info = platform::file_info(file);
  if (stores.trace) {
    std::fprintf(stderr, "[court] sid=%.*s served=%s exists=%s\n", int(session_id.size()), session_id.data(),
                 served ? "true" : "false", info ? "true" : "false");
  }
  std::string text;
  try {
    text = utils::read_utf8_file(file);
  } catch (const Error&) {
    return {};
  }
  std::map<std::string, Usage> by_id;
  std::vector<Usage> loose;
  for (std::string_view line : text_lines(text)) {
    if (line.find(kAssistantMark) == std::string_view::npos) continue;
    const std::optional<Json> entry = json::try_parse(line);
    if (!entry || !entry->is_object()) continue;
    const Json message = entry->value("message", Json());
    const Json usage = message.is_object() ? message.value("usage", Json()) : Json();
    const Usage seen{unsigned_at(usage, {"output_tokens"}), unsigned_at(usage, {"cache_read_input_tokens"}),
                     unsigned_at(usage, {"cache_creation_input_tokens"})};
    const auto id = message.is_object() ? message.find("id") : message.end();
    if (message.is_object() && id != message.end() && id->is_string()) {
      Usage& merged = by_id[id->get<std::string>()];
      merged.output = std::max(merged.output, seen.output);
      merged.cache_read = std::max(merged.cache_read, seen.cache_read);
      merged.cache_write = std::max(merged.cache_write, seen.cache_write);
    } else {
      loose.push_back(seen);
    }
  }
  TranscriptRead read{.readable = true};
  const uint64_t turns = by_id.size() + loose.size();
  if (turns == 0) return read;
  SessionOutcome outcome{.turns = turns, .settled = is_settled(info, stores)};
  const auto add = [&](const Usage& usage) {
    outcome.output_tokens += usage.output;
    outcome.cache_read += usage.cache_read;
    outcome.cache_write += usage.cache_write;
  };
  for (const auto& [id, usage] : by_id) add(usage);
  for (const Usage& usage : loose) add(usage);
  read.outcome = outcome;
  return read;
}

}  // namespace zarn::socket_server::tools::savings
