#include "socket_server/query/ambiguity.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include "db/graph_db/nodes.hpp"
#include "ir/codec/render.hpp"

namespace zarn::socket_server {
namespace {

constexpr std::string_view kAmbiguousHead =
    "\n  '{}' is ambiguous: {} indexed symbols have that name. Name one by its FQN:";
constexpr std::string_view kAmbiguousTail = "\n    … +{} more; zarn search {} --json finds them all";
constexpr size_t kListedCandidates = 20;

// The nodes of a bare name that two or more symbols share, by file and line; empty otherwise.
std::vector<db::Node> same_name_nodes(const db::GraphDb& index, std::string_view symbol) {
  if (symbol.find("::") != std::string_view::npos) return {};
  const std::optional<std::string_view> declared = ir::codec::declared_name(symbol);
  std::vector<db::Node> nodes;
  try {
    nodes = db::get_nodes_by_name(index, declared && !declared->empty() ? *declared : symbol);
  } catch (const std::exception&) {
    return {};
  }
  if (nodes.size() < 2) return {};
  std::ranges::sort(nodes, [](const db::Node& a, const db::Node& b) {
    return std::tie(a.file_path, a.start_line, a.fqn) < std::tie(b.file_path, b.start_line, b.fqn);
  });
  return nodes;
}

}  // namespace

std::optional<std::string> ambiguity_text(const db::GraphDb& index, std::string_view symbol) {
  const std::vector<db::Node> nodes = same_name_nodes(index, symbol);
  if (nodes.empty()) return std::nullopt;
  std::string out = fmt::format(fmt::runtime(kAmbiguousHead), symbol, nodes.size());
  for (size_t i = 0; i < std::min(nodes.size(), kListedCandidates); ++i) {
    out += fmt::format("\n    {} (line {})", nodes[i].fqn, nodes[i].start_line);
  }
  if (nodes.size() > kListedCandidates) {
    out += fmt::format(fmt::runtime(kAmbiguousTail), nodes.size() - kListedCandidates, symbol);
  }
  return out;
}

}  // namespace zarn::socket_server
