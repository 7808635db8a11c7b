#include "main/commands/search_matches.hpp"

#include <algorithm>
#include <set>
#include <tuple>
#include <utility>

#include "db/graph_db/fts_search.hpp"
#include "db/sqlite/like.hpp"
#include "graph/query_engine/path_kinds.hpp"
#include "main/commands/search_lines.hpp"

namespace zarn::main::commands {
namespace {

namespace qe = graph::query_engine;

constexpr std::string_view kSubstringSymbols =
    "\nFROM nodes WHERE name LIKE ?1 ESCAPE '\\' OR fqn LIKE ?1 ESCAPE '\\' OR docstring LIKE ?1 ESCAPE '\\'"
    " OR raw_body LIKE ?1 ESCAPE '\\'";

std::vector<SearchMatch> matching_symbols(const db::GraphDb& index, std::string_view query, bool substring) {
  std::vector<SearchMatch> symbols;
  if (!substring) {
    for (db::Node& node : db::search_fts(index, query, 0)) {
      symbols.push_back({.file = std::move(node.file_path),
                         .line = node.start_line,
                         .end_line = node.end_line,
                         .type = std::move(node.type),
                         .name = std::move(node.name),
                         .fqn = std::move(node.fqn),
                         .language = std::move(node.language)});
    }
    return symbols;
  }
  if (query.empty()) return symbols;
  auto lease = index.connection();
  auto rows = lease->prepare(std::string(kSymbolColumns).append(kSubstringSymbols).append(kByPlace))
                  .bind_all(db::like_contains(query));
  while (rows.step()) symbols.push_back(symbol_at(rows));
  return symbols;
}

bool is_demoted(const SearchMatch& match) {
  return qe::is_doc_node_type(match.type) || qe::is_agent_or_asset_path(match.file);
}

}  // namespace

std::vector<SearchMatch> find_search_matches(const db::GraphDb& index, std::string_view query,
                                             bool substring) {
  std::vector<SearchMatch> matches = matching_symbols(index, query, substring);
  // A declaration line already listed as its symbol is not listed again as a line of that symbol.
  std::set<std::tuple<std::string, uint32_t, std::string>> declared;
  for (const SearchMatch& symbol : matches) declared.emplace(symbol.file, symbol.line, symbol.fqn);
  for (SearchMatch& line : matching_lines(index, query, substring)) {
    if (!declared.contains({line.file, line.line, line.fqn})) matches.push_back(std::move(line));
  }
  std::stable_sort(matches.begin(), matches.end(), [](const SearchMatch& a, const SearchMatch& b) {
    return std::forward_as_tuple(is_demoted(a), a.file, a.line, a.reference, a.fqn) <
           std::forward_as_tuple(is_demoted(b), b.file, b.line, b.reference, b.fqn);
  });
  return matches;
}

}  // namespace zarn::main::commands
