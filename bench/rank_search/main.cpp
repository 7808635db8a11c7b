// Times the ranked search on a built index, the way an agent's question reaches it: the index opened once,
// then the same question searched again and again. Prints the median and the slowest run in milliseconds,
// then the hits with their scores and reasons, so that a faster search that answers differently shows.
//
//   zarn-rank-bench INDEX_DB QUESTION_FILE [RUNS]

#include <fmt/core.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "graph/query_engine/search/search.hpp"
#include "platform/fs.hpp"

namespace {

namespace qe = zarn::graph::query_engine;

constexpr size_t kLimit = 10;
constexpr int kDefaultRuns = 15;

double milliseconds(std::chrono::steady_clock::duration span) {
  return std::chrono::duration<double, std::milli>(span).count();
}

int run(const std::string& index_path, const std::string& question_path, int runs) {
  const std::optional<std::string> question = zarn::platform::read_file(question_path);
  if (!question) throw zarn::Error::format("cannot read {}", question_path);
  const qe::QueryEngine engine{
      .db = std::make_shared<const zarn::db::GraphDb>(zarn::db::GraphDb::open_read_only(index_path))};
  std::vector<double> times;
  qe::SearchResult result;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    result = qe::search(engine, *question, {}, kLimit);
    times.push_back(milliseconds(std::chrono::steady_clock::now() - start));
  }
  std::sort(times.begin(), times.end());
  fmt::print("median {:.1f} ms, slowest {:.1f} ms, {} hit(s)\n", times[times.size() / 2], times.back(),
             result.hits.size());
  for (const qe::ScoredNode& hit : result.hits)
    fmt::print("  {:.9g} {} ({})\n", hit.score, hit.node.fqn, hit.reason);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    fmt::print(stderr, "usage: zarn-rank-bench INDEX_DB QUESTION_FILE [RUNS]\n");
    return 2;
  }
  try {
    return run(argv[1], argv[2], argc > 3 ? std::max(1, std::atoi(argv[3])) : kDefaultRuns);
  } catch (const std::exception& e) {
    fmt::print(stderr, "zarn-rank-bench: {}\n", e.what());
    return 1;
  }
}
