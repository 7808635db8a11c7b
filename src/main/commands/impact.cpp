#include "main/commands/impact.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include "graph/query_engine/flow_paths.hpp"
#include "graph/query_engine/impact_report.hpp"
#include "graph/query_engine/impact_text.hpp"
#include "main/commands/query_support.hpp"

namespace zarn::main::commands {
namespace {

namespace qe = graph::query_engine;

uint32_t clamp_count(uint64_t value) {
  return static_cast<uint32_t>(std::min<uint64_t>(value, std::numeric_limits<uint32_t>::max()));
}

// `--cross-repo` asks the workspace's daemon first; without a workspace to ask, both commands answer from
// this repository alone, as they do when that daemon cannot be reached.
qe::QueryEngine engine_over(db::GraphDb index) {
  return {{}, {}, std::make_shared<const db::GraphDb>(std::move(index))};
}

}  // namespace

void impact(const Impact& command) {
  auto index = open_existing_index(working_root());
  const std::string fqn = resolve_symbol_name(index ? &*index : nullptr, command.fqn);
  if (!index) throw format_symbol_not_found(Error::format("Node not found: {}", fqn), command.fqn);
  const qe::QueryEngine engine = engine_over(std::move(*index));
  qe::ImpactReport result;
  try {
    result = qe::impact_analysis(engine, fqn, clamp_count(command.depth),
                                 qe::is_tree_or_mermaid_format(command.format));
  } catch (const Error& e) {
    throw format_symbol_not_found(e, command.fqn);
  }
  write_out(stdout, qe::push_line(std::move(result.report), std::move(result.note)) + "\n");
}

void flow(const Flow& command) {
  auto index = open_existing_index(working_root());
  const db::GraphDb* found = index ? &*index : nullptr;
  const std::string start = resolve_symbol_name(found, command.start);
  const std::string end = resolve_symbol_name(found, command.end);
  if (!index) throw Error::format("Start node not found: {}", start);
  const qe::QueryEngine engine = engine_over(std::move(*index));
  std::vector<qe::LogicPath> paths;
  try {
    paths = qe::find_paths(engine, start, end, clamp_count(command.max_paths));
  } catch (const Error& e) {
    throw format_symbol_not_found(e, command.start);
  }
  print_logic_paths(paths, command.start, command.end);
}

}  // namespace zarn::main::commands
