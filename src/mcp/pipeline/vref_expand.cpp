#include "mcp/pipeline/vref_expand.hpp"

#include <algorithm>

#include "base/error.hpp"
#include "db/graph_db/nodes.hpp"
#include "ir/codec/json.hpp"
#include "ir/codec/render.hpp"

namespace zarn::mcp::pipeline {
namespace {

constexpr std::string_view kReconstructionNote =
    "// approximate structural reconstruction — original source not in index\n";

uint32_t line_span(const db::Node& node) {
  return node.end_line > node.start_line ? node.end_line - node.start_line : 0;
}

// Text first, then the line count nearest the extent, then the longer; the earlier node wins a tie.
const db::Node& choose_node(const std::vector<db::Node>& nodes, uint32_t extent) {
  const auto distance = [extent](const db::Node& node) {
    const uint32_t span = line_span(node);
    return span > extent ? span - extent : extent - span;
  };
  const auto better = [&](const db::Node& a, const db::Node& b) {
    if (a.raw_body.has_value() != b.raw_body.has_value()) return a.raw_body.has_value();
    if (distance(a) != distance(b)) return distance(a) < distance(b);
    return line_span(a) > line_span(b);
  };
  const db::Node* best = &nodes.front();
  for (const db::Node& node : nodes)
    if (better(node, *best)) best = &node;
  return *best;
}

std::vector<db::Node> nodes_named(const db::GraphDb& repo, const ir::ZarnIR& ir) {
  const std::string& name = ir.mapping_table.node_name;
  std::vector<db::Node> nodes = db::get_node_by_file_and_name(repo, ir.file_path, name);
  if (!nodes.empty()) return nodes;
  const std::optional<std::string_view> declared = ir::codec::declared_name(name);
  if (!declared || *declared == name) return nodes;
  try {
    return db::get_node_by_file_and_name(repo, ir.file_path, *declared);
  } catch (const Error&) {
    return {};
  }
}

}  // namespace

std::optional<ReadableCode> find_symbol_code(const ir::ZarnIR& ir,
                                             std::span<const db::GraphDb* const> repos) {
  uint32_t extent = 0;
  for (const ir::IrInstruction& instruction : ir.instructions)
    extent = std::max(extent, instruction.span.end_line);
  for (const db::GraphDb* repo : repos) {
    std::vector<db::Node> nodes;
    try {
      nodes = nodes_named(*repo, ir);
    } catch (const Error&) {
      continue;  // this repository cannot answer; the next may
    }
    if (nodes.empty()) continue;
    const db::Node& node = choose_node(nodes, extent);
    if (node.raw_body && !node.raw_body->empty()) return ReadableCode{*node.raw_body, DecodeSource::Original};
    if (!node.raw_body && node.skeleton_standard && !node.skeleton_standard->empty()) {
      return ReadableCode{*node.skeleton_standard, DecodeSource::Skeleton};
    }
  }
  return std::nullopt;
}

std::optional<ExpandedVref> expand_vref(const ir::vref::VrefCache& store, std::string_view hash,
                                        std::span<const db::GraphDb* const> repos) {
  std::optional<std::string> encoded = store.lookup(hash);
  if (!encoded) return std::nullopt;
  ExpandedVref out{.encoded = std::move(*encoded), .decoded = {}};
  const std::optional<std::string> json = store.get_ir_json(hash);
  if (!json || json->empty()) return out;
  ir::ZarnIR ir;
  try {
    ir = ir::codec::from_json(*json);
  } catch (const Error&) {
    return out;
  }
  if (auto code = find_symbol_code(ir, repos)) {
    out.decoded = std::move(*code);
  } else if (std::string text = ir::codec::decode_to_text(ir); !text.empty()) {
    out.decoded = {std::string(kReconstructionNote) + text, DecodeSource::ApproximateReconstruction};
  }
  return out;
}

}  // namespace zarn::mcp::pipeline
