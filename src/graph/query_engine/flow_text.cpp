#include "graph/query_engine/flow_text.hpp"

#include <fmt/core.h>

namespace zarn::graph::query_engine {
namespace {

std::string path_text(const LogicPath& path, size_t number) {
  std::string out = fmt::format("Path {} (cost: {:.1f}):\n", number, path.total_cost);
  for (const db::Node& node : path.nodes) out += fmt::format("  → {} ({})\n", node.name, node.file_path);
  return out + '\n';
}

}  // namespace

std::string logic_paths_text(const std::vector<LogicPath>& paths, std::string_view start,
                             std::string_view end, const ImpactLimit& limit) {
  if (paths.empty()) return fmt::format("No path found between {} and {}\n", start, end);
  const size_t shown =
      shown_within(paths.size(), limit, [&](size_t i) { return path_text(paths[i], i + 1); });
  std::string out;
  for (size_t i = 0; i < shown; ++i) out += path_text(paths[i], i + 1);
  if (shown == paths.size()) return out;
  const size_t left = paths.size() - shown;
  out += fmt::format("… {} more {}\n", left, left == 1 ? "path" : "paths");
  out += fmt::format("{} of {} paths shown, cheapest first; {} shows more, 0 shows all\n", shown,
                     paths.size(), limit.ask_more);
  return out;
}

}  // namespace zarn::graph::query_engine
