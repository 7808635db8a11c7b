#include "llm/preprocess/tools.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <exception>

#include "base/text.hpp"
#include "db/graph_db/fts_query.hpp"
#include "db/graph_db/fts_search.hpp"
#include "db/graph_db/lineage.hpp"
#include "db/graph_db/nodes.hpp"
#include "graph/query_engine/impact_report.hpp"
#include "graph/query_engine/impact_text.hpp"
#include "llm/preprocess/or_empty.hpp"
#include "prose_compress/rules.hpp"

namespace zarn::prose_compress::llm::preprocess {
namespace {

constexpr size_t kListedLines = 5;
constexpr int64_t kSearchLimit = 5;
constexpr uint32_t kImpactDepth = 2;
constexpr size_t kImpactBytes = 600;
constexpr std::string_view kNotFound = "(not found)";
constexpr std::string_view kImpactError = "(impact error)";
constexpr std::string_view kNone = "(none)";

// The last non-empty piece between "::" separators ("a::" gives "a"); the whole text when there is none.
std::string_view last_name(std::string_view reference) {
  std::string_view rest = reference;
  while (!rest.empty()) {
    const size_t at = rest.rfind("::");
    const std::string_view piece = at == std::string_view::npos ? rest : rest.substr(at + 2);
    if (!piece.empty()) return piece;
    rest = rest.substr(0, at);
  }
  return reference;
}

std::string search(const db::GraphDb& index, const std::string& query) {
  std::vector<db::Node> nodes;
  for (db::SearchHit& hit :
       or_empty([&] { return db::search_fts_ranked(index, db::build_fts_or_query(query), kSearchLimit); })) {
    nodes.push_back(std::move(hit.node));
  }
  if (nodes.empty())
    nodes = or_empty([&] { return db::search_nodes_by_name_like(index, query, kSearchLimit); });
  return compress_for_model(format_node_list(nodes));
}

std::string edges(const db::GraphDb& index, std::string_view reference, bool callers) {
  const auto node = resolve_ref(reference, index);
  if (!node) return std::string(kNotFound);
  const auto pairs = or_empty([&] {
    return callers ? db::get_incoming_edges(index, node->id) : db::get_outgoing_edges(index, node->id);
  });
  return compress_for_model(format_edge_list(pairs, callers ? "callers" : "callees"));
}

std::string lookup(const db::GraphDb& index, std::string_view reference) {
  if (const auto node = resolve_ref(reference, index)) return compress_for_model(describe_node(*node));
  const auto nodes = or_empty([&] { return db::get_nodes_by_file(index, reference); });
  if (nodes.empty()) return std::string(kNotFound);
  return compress_for_model(describe_node(nodes.front()));
}

std::string co_change(const db::GraphDb& index, std::string_view path) {
  const auto partners = or_empty([&] { return db::get_coupled_files(index, path); });
  if (partners.empty()) return compress_for_model(kNone);
  std::string out;
  for (size_t i = 0; i < std::min(partners.size(), kListedLines); ++i) {
    out += fmt::format("{}.{} ({}%)\n", i + 1, partners[i].file_path,
                       std::lround(partners[i].coupling_score * 100));
  }
  return compress_for_model(out);
}

std::string impact(const PreprocessContext& context, std::string_view reference) {
  const auto node = resolve_ref(reference, *context.graph_db);
  if (!node) return std::string(kNotFound);
  std::string report;
  try {
    auto result = graph::query_engine::impact_analysis(*context.search_db, node->fqn, kImpactDepth,
                                                       graph::query_engine::ImpactFormat::List);
    report = graph::query_engine::push_line(std::move(result.report), std::move(result.note));
  } catch (const std::exception&) {
    return std::string(kImpactError);
  }
  if (report.size() > kImpactBytes) report = std::string(text::truncate_bytes(report, kImpactBytes)) + "...";
  return compress_for_model(report);
}

}  // namespace

std::string compress_for_model(std::string_view text) {
  return rules::compress(
      text, CompressOptions{.preserve = {}, .protect_keyword_lines = true, .level = ProseLevel::Full});
}

std::optional<db::Node> resolve_ref(std::string_view reference, const db::GraphDb& index) {
  if (auto node = or_empty([&] { return db::get_node_by_fqn(index, reference); })) return node;
  const std::string_view name = last_name(reference);
  auto rows = or_empty([&] { return db::find_nodes_by_name(index, name, 1); });
  if (rows.empty()) rows = or_empty([&] { return db::search_nodes_by_name_like(index, name, 1); });
  if (rows.empty()) return std::nullopt;
  return std::move(rows.front());
}

std::string format_node_list(const std::vector<db::Node>& nodes) {
  if (nodes.empty()) return std::string(kNone);
  std::string out;
  for (size_t i = 0; i < std::min(nodes.size(), kListedLines); ++i) {
    const db::Node& node = nodes[i];
    out += fmt::format("{}.{}::{}(L{}-L{}){}{}\n", i + 1, node.file_path, node.name, node.start_line,
                       node.end_line, node.type, node.is_exported ? ",exp" : "");
  }
  return out;
}

std::string format_edge_list(const std::vector<db::Neighbor>& pairs, std::string_view label) {
  if (pairs.empty()) return fmt::format("({}:none)", label);
  std::string out;
  for (size_t i = 0; i < std::min(pairs.size(), kListedLines); ++i) {
    const auto& [node, edge] = pairs[i];
    out += fmt::format("{}.{}::{}(L{}){}\n", i + 1, node.file_path, node.name, node.start_line,
                       edge.type.empty() ? std::string() : " [" + edge.type + "]");
  }
  return out;
}

std::string describe_node(const db::Node& node) {
  return fmt::format("{}::{}(L{}-L{}) {}\n{}", node.file_path, node.name, node.start_line, node.end_line,
                     node.type, node.signature.value_or(node.name));
}

std::string run_tool(const ToolRequest& request, const PreprocessContext& context, AgenticState& state) {
  const db::GraphDb& index = *context.graph_db;
  switch (request.tool) {
    case Tool::Search: {
      std::string result = search(index, request.argument);
      state.tried_queries.push_back(request.argument);
      return result;
    }
    case Tool::Callers:
      return edges(index, request.argument, true);
    case Tool::Callees:
      return edges(index, request.argument, false);
    case Tool::Lookup:
      return lookup(index, request.argument);
    case Tool::CoChange:
      return co_change(index, request.argument);
    case Tool::Impact:
      return impact(context, request.argument);
  }
  return std::string(kNotFound);
}

}  // namespace zarn::prose_compress::llm::preprocess
