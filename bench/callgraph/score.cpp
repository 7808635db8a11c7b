#include "score.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "index_reads.hpp"

namespace zarn::bench::callgraph {

Score score(db::Connection& index, const std::vector<FunctionCalls>& truth) {
  Score out;
  for (const FunctionCalls& function : truth) {
    ++out.functions;
    const std::map<std::string, double> ours = calls_from(index, function.fqn);
    std::set<std::string> named;
    for (const ServerCall& call : function.calls) {
      named.insert(call.names.begin(), call.names.end());
      const bool found =
          std::ranges::any_of(call.names, [&](const std::string& n) { return ours.contains(n); });
      ++out.recall.total;
      if (found)
        ++out.recall.right;
      else
        out.misses.push_back(fmt::format("{} -> {}", function.fqn, call.names.front()));
    }
    for (const auto& [target, confidence] : ours) {
      const bool right = named.contains(target);
      Tally& band = out.bands[static_cast<int>(std::lround(confidence * 100))];
      ++band.total;
      ++out.precision.total;
      if (right)
        ++band.right, ++out.precision.right;
      else
        out.false_edges.push_back(fmt::format("{} -> {} ({:.2f})", function.fqn, target, confidence));
    }
  }
  return out;
}

}  // namespace zarn::bench::callgraph
