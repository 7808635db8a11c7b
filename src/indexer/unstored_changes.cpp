#include "indexer/unstored_changes.hpp"

#include <algorithm>

#include "utils/path_components.hpp"

namespace zarn::indexer {
namespace {

constexpr std::chrono::milliseconds kFirstBackOff{2000};
constexpr std::chrono::milliseconds kLongestBackOff{5 * 60 * 1000};

}  // namespace

std::chrono::milliseconds UnstoredChanges::back_off(unsigned failures) {
  const unsigned doublings = std::min(failures == 0 ? 0U : failures - 1, 16U);
  return std::min<std::chrono::milliseconds>(kFirstBackOff * (int64_t{1} << doublings), kLongestBackOff);
}

void UnstoredChanges::failed(const fs::path& path, time::Instant now) {
  std::lock_guard lock(mutex_);
  Retry& retry = files_[path];
  ++retry.failures;
  retry.due = now + back_off(retry.failures);
}

void UnstoredChanges::stored(const fs::path& path) {
  std::lock_guard lock(mutex_);
  files_.erase(path);
}

std::vector<fs::path> UnstoredChanges::take_due(time::Instant now) {
  std::lock_guard lock(mutex_);
  std::vector<fs::path> due;
  for (auto& [path, retry] : files_) {
    if (retry.due > now) continue;
    due.push_back(path);
    retry.due = now + back_off(retry.failures + 1);
  }
  return due;
}

size_t UnstoredChanges::count_under(const fs::path& root) const {
  std::lock_guard lock(mutex_);
  return std::count_if(files_.begin(), files_.end(),
                       [&](const auto& entry) { return utils::starts_with_components(entry.first, root); });
}

}  // namespace zarn::indexer
