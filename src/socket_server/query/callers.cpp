#include "socket_server/query/callers.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "base/text.hpp"
#include "db/graph_db/nodes.hpp"
#include "graph/query_engine/traversal.hpp"

namespace zarn::socket_server {
namespace {

bool looks_like_file_name(std::string_view word) {
  const size_t dot = word.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  const std::string_view extension = word.substr(dot + 1);
  constexpr size_t kMaxExtension = 5;
  return extension.size() <= kMaxExtension &&
         std::all_of(extension.begin(), extension.end(), [](char c) { return text::is_ascii_alnum(c); });
}

struct FoundNode {
  db::Node node;
  const ServedRepo* repo;
};

constexpr size_t kCallerWords = 2;
constexpr int64_t kDefinitionLimit = 4;
constexpr size_t kEnoughDefinitions = 3;
constexpr int64_t kFileSymbolLimit = 8;
constexpr size_t kShownDefinitions = 3;
constexpr size_t kWalkedDefinitions = 2;
constexpr size_t kMaxCallerLines = 6;

std::vector<FoundNode> definitions(std::span<const ServedRepo> repos, const std::string& word) {
  std::vector<FoundNode> found;
  for (const ServedRepo& repo : repos) {
    try {
      for (db::Node& node : db::find_nodes_by_name(*repo.db, word, kDefinitionLimit))
        found.push_back({std::move(node), &repo});
    } catch (const std::exception&) {
    }
    if (found.size() > kEnoughDefinitions) break;
  }
  if (!found.empty() || !looks_like_file_name(word)) return found;
  for (const ServedRepo& repo : repos) {
    try {
      for (db::Node& node : db::find_symbols_in_matching_files(*repo.db, word, kFileSymbolLimit))
        found.push_back({std::move(node), &repo});
    } catch (const std::exception&) {
    }
    if (!found.empty()) break;
  }
  return found;
}

std::vector<std::string> caller_lines(std::span<const FoundNode> nodes) {
  std::vector<std::string> lines;
  for (const FoundNode& found : nodes.first(std::min(nodes.size(), kWalkedDefinitions))) {
    const graph::query_engine::QueryEngine engine{{}, {}, found.repo->db};
    try {
      for (const graph::query_engine::TraversalHit& hit :
           graph::query_engine::call_sites(engine, found.node)) {
        std::string line = fmt::format("  {}:{}  {}", hit.node.file_path,
                                       hit.call_site_line.value_or(hit.node.start_line), hit.node.name);
        if (lines.size() < kMaxCallerLines && std::find(lines.begin(), lines.end(), line) == lines.end())
          lines.push_back(std::move(line));
      }
    } catch (const std::exception&) {
    }
  }
  return lines;
}

}  // namespace

std::optional<std::string> list_callers_text(std::span<const ServedRepo> repos,
                                             const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& word : std::span(words).first(std::min(words.size(), kCallerWords))) {
    std::vector<FoundNode> nodes = definitions(repos, word);
    std::erase_if(nodes, [](const FoundNode& found) { return found.node.is_test; });
    if (nodes.empty()) continue;
    out += fmt::format("`{}` in this repo:\n", word);
    for (const FoundNode& found : std::span(nodes).first(std::min(nodes.size(), kShownDefinitions))) {
      const db::Node& node = found.node;
      out += fmt::format("  {}:{}-{}  {} {}\n", node.file_path, node.start_line, node.end_line, node.type,
                         node.name);
    }
    const std::vector<std::string> callers = caller_lines(nodes);
    if (callers.empty()) continue;
    out += fmt::format("callers ({}):\n", callers.size());
    for (const std::string& line : callers) out += line + "\n";
  }
  if (out.empty()) return std::nullopt;
  out +=
      "(from the local index: definitions and callers, not text matches. Read the ranges above if you need "
      "the "
      "code.)\n";
  return out;
}

}  // namespace zarn::socket_server
