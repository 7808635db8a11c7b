#include "indexer/context_lineage.hpp"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <string_view>

#include "base/log.hpp"
#include "base/text.hpp"

namespace zarn::indexer::context_lineage {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::context_lineage";
constexpr size_t kAuthorField = 1;
constexpr size_t kTimeField = 2;

int64_t parse_time(std::string_view text) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

}  // namespace

LineageMap lineage_of(const std::vector<GitLogCommit>& commits) {
  LineageMap files;
  int64_t busiest = 0;
  for (const GitLogCommit& commit : commits) {
    if (commit.header.size() <= kTimeField) continue;  // not our format
    for (const std::string& path : commit.files) {
      std::string key = text::replace_all(path, "\\", "/");
      auto [it, first] = files.try_emplace(key);
      FileLineage& file = it->second;
      if (first) {  // the newest commit comes first
        file.file_path = std::move(key);
        file.last_author = commit.header[kAuthorField];
        file.last_commit_ts = parse_time(commit.header[kTimeField]);
      }
      busiest = std::max(busiest, ++file.commit_count);
    }
  }
  for (auto& [path, file] : files) {
    file.churn_score = static_cast<double>(file.commit_count) / static_cast<double>(busiest);
  }
  return files;
}

LineageMap mine_context_lineage(const fs::path& root) {
  if (!has_git_entry(root)) {
    log::debug(kLogTarget, "Skipping context lineage: not a git repository");
    return {};
  }
  const auto started = std::chrono::steady_clock::now();
  auto log = read_git_log(root, {"%H", "%an", "%at"}, kLogTarget, "Failed to run git log for lineage");
  if (!log) return {};
  LineageMap files = lineage_of(*log);
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  log::info(kLogTarget, "Context lineage: {} files analyzed in {}ms", files.size(), elapsed.count());
  return files;
}

}  // namespace zarn::indexer::context_lineage
