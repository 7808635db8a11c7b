// Times `run_pipeline` on an indexed repository, warm: 50 tasks of every intent about the symbols with the
// most callers, or the tasks of TASKS_FILE (one a line), each run once to warm the caches and then timed.
// Prints the median and the slowest, then with a tasks file the five slowest tasks. In one process, so that
// a profiler sees the pipeline alone: `perf record -g zarn-pipeline-bench REPO_ROOT TASKS_FILE`.
//
//   zarn-pipeline-bench REPO_ROOT [TASKS_FILE]

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "db/graph_db/graph_db.hpp"
#include "mcp/pipeline/run.hpp"

namespace {

constexpr size_t kTasks = 50;
constexpr std::array<std::string_view, 5> kTemplates = {
    "How does {} work?", "Add a timeout parameter to {}", "Fix the crash in {} when the input is empty",
    "Rename {} and update its callers", "Where is {} called from and what does it return?"};

std::vector<std::string> most_called(const zarn::db::GraphDb& db) {
  auto lease = db.connection();
  auto rows = lease->prepare(
      "SELECT n.name FROM edges e JOIN nodes n ON n.id = e.target_id WHERE e.type = 'CALLS' AND n.is_test = "
      "0 "
      "AND length(n.name) > 3 GROUP BY n.name ORDER BY COUNT(*) DESC, n.name LIMIT ?");
  rows.bind_all(static_cast<int64_t>(kTasks));
  std::vector<std::string> names;
  while (rows.step()) names.push_back(rows.text(0));
  return names;
}

std::vector<std::string> read_tasks(const std::filesystem::path& file) {
  std::ifstream in(file);
  if (!in) throw zarn::Error::format("cannot read {}", file.string());
  std::vector<std::string> tasks;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) tasks.push_back(line);
  return tasks;
}

constexpr size_t kSlowestShown = 5;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    fmt::print(stderr, "usage: zarn-pipeline-bench REPO_ROOT [TASKS_FILE]\n");
    return 2;
  }
  try {
    const std::filesystem::path root = argv[1];
    auto db = std::make_shared<zarn::db::GraphDb>(zarn::db::GraphDb::open(root / ".zarn" / "index.db"));
    auto context = zarn::mcp::pipeline::PipelineContext::for_repository(db, {}, {}, "bench");
    context.root = root;
    std::vector<zarn::mcp::pipeline::PipelineRequest> requests;
    if (argc == 3) {
      for (std::string& task : read_tasks(argv[2])) requests.push_back({.task = std::move(task)});
    } else {
      const auto names = most_called(*db);
      for (size_t i = 0; i < names.size(); ++i)
        requests.push_back({.task = fmt::format(fmt::runtime(kTemplates[i % kTemplates.size()]), names[i])});
    }
    for (const auto& request : requests) zarn::mcp::pipeline::run_pipeline(context, request);
    std::vector<std::pair<double, std::string_view>> timed;
    for (const auto& request : requests) {
      const auto start = std::chrono::steady_clock::now();
      zarn::mcp::pipeline::run_pipeline(context, request);
      timed.emplace_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count(),
          request.task);
    }
    if (timed.empty()) throw zarn::Error("the index holds no called symbols");
    std::sort(timed.begin(), timed.end());
    fmt::print("{} tasks, median {:.1f} ms, slowest {:.1f} ms\n", timed.size(), timed[timed.size() / 2].first,
               timed.back().first);
    if (argc == 3) {
      for (size_t i = 0; i < std::min(kSlowestShown, timed.size()); ++i)
        fmt::print("  {:7.1f} ms  {}\n", timed[timed.size() - 1 - i].first,
                   timed[timed.size() - 1 - i].second);
    }
  } catch (const zarn::Error& e) {
    fmt::print(stderr, "{}\n", e.report());
    return 1;
  }
}
