#include <fmt/core.h>

#include <map>
#include <mutex>

#include "base/json.hpp"
#include "platform/fs.hpp"
#include "socket_server/tools/completion/completion.hpp"

namespace zarn::socket_server::tools::completion {
namespace {

constexpr size_t kMaxCachedRuns = 256;
constexpr int64_t kNanosPerMilli = 1'000'000;

struct CachedRun {
  std::string fingerprint;
  uint32_t calls = 1;
  Json result;
  uint64_t stored = 0;  // when, in store order
};

struct RunCache {
  std::mutex mutex;
  std::map<std::string, CachedRun> runs;
  uint64_t next_stamp = 0;
};

RunCache& cache() {
  static RunCache instance;
  return instance;
}

}  // namespace

std::string files_fingerprint(const fs::path& root, const std::vector<std::string>& changed) {
  std::string fingerprint;
  for (const std::string& path : changed) {
    const std::optional<platform::FileInfo> info = platform::file_info(root / path);
    const int64_t millis = info && info->mtime_ns > 0 ? info->mtime_ns / kNanosPerMilli : 0;
    fingerprint += fmt::format("{}:{}:{};", path, millis, info ? info->size : 0);
  }
  return fingerprint;
}

std::optional<Json> repeat_answer(const std::string& key, const std::string& fingerprint) {
  uint32_t calls = 0;
  Json answer;
  {
    RunCache& runs = cache();
    std::lock_guard lock(runs.mutex);
    const auto it = runs.runs.find(key);
    if (it == runs.runs.end() || it->second.fingerprint != fingerprint) return std::nullopt;
    calls = ++it->second.calls;
    answer = it->second.result;
  }
  const auto summary = answer.find("summary");
  const std::string verdict =
      summary != answer.end() && summary->is_string() ? summary->get<std::string>() : "";
  answer["summary"] = fmt::format(
      "UNCHANGED: the working tree is identical to your previous verify_done call (call #{} on the same "
      "state). The verdict stands - {} Do not call verify_done again until you have changed files or run "
      "the listed tests.",
      calls, verdict);
  answer["unchanged_since_last_call"] = true;
  return answer;
}

void store_answer(const std::string& key, const std::string& fingerprint, const Json& answer) {
  RunCache& runs = cache();
  std::lock_guard lock(runs.mutex);
  runs.runs.erase(key);
  if (runs.runs.size() >= kMaxCachedRuns) {
    runs.runs.erase(std::min_element(runs.runs.begin(), runs.runs.end(), [](const auto& a, const auto& b) {
      return a.second.stored < b.second.stored;
    }));
  }
  runs.runs.emplace(key, CachedRun{fingerprint, 1, answer, runs.next_stamp++});
}

void clear_answers() {
  RunCache& runs = cache();
  std::lock_guard lock(runs.mutex);
  runs.runs.clear();
}

}  // namespace zarn::socket_server::tools::completion
