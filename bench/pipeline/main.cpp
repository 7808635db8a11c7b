// Times `run_pipeline` on an indexed repository, warm: 50 tasks of every intent about the symbols with the
// most callers, each run once to warm the caches and then timed. Prints the median and the slowest.
//
//   zarn-pipeline-bench REPO_ROOT

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <chrono>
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fmt::print(stderr, "usage: zarn-pipeline-bench REPO_ROOT\n");
    return 2;
  }
  try {
    const std::filesystem::path root = argv[1];
    auto db = std::make_shared<zarn::db::GraphDb>(zarn::db::GraphDb::open(root / ".zarn" / "index.db"));
    auto context = zarn::mcp::pipeline::PipelineContext::for_repository(db, {}, {}, "bench");
    context.root = root;
    std::vector<zarn::mcp::pipeline::PipelineRequest> requests;
    const auto names = most_called(*db);
    for (size_t i = 0; i < names.size(); ++i)
      requests.push_back({.task = fmt::format(fmt::runtime(kTemplates[i % kTemplates.size()]), names[i])});
    for (const auto& request : requests) zarn::mcp::pipeline::run_pipeline(context, request);
    std::vector<double> millis;
    for (const auto& request : requests) {
      const auto start = std::chrono::steady_clock::now();
      zarn::mcp::pipeline::run_pipeline(context, request);
      millis.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    if (millis.empty()) throw zarn::Error("the index holds no called symbols");
    std::sort(millis.begin(), millis.end());
    fmt::print("{} tasks, median {:.1f} ms, slowest {:.1f} ms\n", millis.size(), millis[millis.size() / 2],
               millis.back());
  } catch (const zarn::Error& e) {
    fmt::print(stderr, "{}\n", e.report());
    return 1;
  }
}
