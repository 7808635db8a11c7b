#include "indexer/change_coupling.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/log.hpp"
#include "base/text.hpp"

namespace zarn::indexer::change_coupling {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::change_coupling";

constexpr std::array<std::string_view, 9> kSourceExtensions = {".ts", ".tsx", ".js",   ".jsx", ".py",
                                                               ".go", ".rs",  ".java", ".cs"};

struct PairHash {
  size_t operator()(const std::pair<std::string, std::string>& p) const {
    const size_t a = std::hash<std::string>{}(p.first);
    return a ^ (std::hash<std::string>{}(p.second) + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2));
  }
};

// A commit's kept paths, "\" read as "/"; commits left without one are dropped.
std::vector<std::vector<std::string>> source_commits(const std::vector<GitLogCommit>& commits) {
  std::vector<std::vector<std::string>> kept;
  for (const GitLogCommit& commit : commits) {
    std::vector<std::string> files;
    for (const std::string& path : commit.files) {
      if (is_coupled_source(path)) files.push_back(text::replace_all(path, "\\", "/"));
    }
    if (!files.empty()) kept.push_back(std::move(files));
  }
  return kept;
}

}  // namespace

bool is_coupled_source(std::string_view path) {
  return std::any_of(kSourceExtensions.begin(), kSourceExtensions.end(),
                     [&](std::string_view ext) { return text::ends_with_ignore_ascii_case(path, ext); });
}

std::vector<CoChangePair> couple(const std::vector<GitLogCommit>& log) {
  const std::vector<std::vector<std::string>> commits = source_commits(log);
  log::info(kLogTarget, "Change coupling: analyzing {} commits from git history", commits.size());

  std::unordered_map<std::string, uint64_t> file_commits;
  std::unordered_map<std::pair<std::string, std::string>, uint64_t, PairHash> shared;
  for (const std::vector<std::string>& files : commits) {
    for (const std::string& file : files) ++file_commits[file];
    if (files.size() < 2 || files.size() > kMaxFilesForPairs) continue;
    for (size_t i = 0; i < files.size(); ++i) {
      for (size_t j = i + 1; j < files.size(); ++j) {
        const auto& [a, b] = std::minmax(files[i], files[j]);
        ++shared[{a, b}];
      }
    }
  }

  std::vector<CoChangePair> pairs;
  for (const auto& [files, count] : shared) {
    if (count < kMinSharedCommits) continue;
    const uint64_t busier = std::max(file_commits[files.first], file_commits[files.second]);
    const double score = static_cast<double>(count) / static_cast<double>(busier);
    if (score >= kMinCouplingScore) {
      pairs.push_back({files.first, files.second, score, static_cast<int64_t>(count)});
    }
  }
  std::sort(pairs.begin(), pairs.end(), [](const CoChangePair& x, const CoChangePair& y) {
    if (x.coupling_score != y.coupling_score) return x.coupling_score > y.coupling_score;
    return std::tie(x.file_a, x.file_b) < std::tie(y.file_a, y.file_b);
  });
  return pairs;
}

std::vector<CoChangePair> mine_change_coupling(const fs::path& root) {
  if (!has_git_entry(root)) {
    log::debug(kLogTarget, "Skipping change coupling: not a git repository");
    return {};
  }
  const auto started = std::chrono::steady_clock::now();
  auto log = read_git_log(root, {"%H"}, kLogTarget, "Failed to run git log for change coupling");
  if (!log) return {};
  std::vector<CoChangePair> pairs = couple(*log);
  const auto elapsed =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  log::debug(kLogTarget, "Change coupling: {} edges found in {}ms", pairs.size(), elapsed.count());
  return pairs;
}

}  // namespace zarn::indexer::change_coupling
