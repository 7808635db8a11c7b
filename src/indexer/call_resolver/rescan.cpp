// The call-edge pass for the callers that a sync may have changed the answer for: their edges out are
// computed again against the whole index, so that a saved file gets back the calls into it, and a call
// whose candidates changed loses the edge it no longer makes.

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "base/log.hpp"
#include "db/graph_db/edges.hpp"
#include "indexer/call_resolver/call_resolver.hpp"
#include "indexer/call_resolver/call_sites.hpp"
#include "indexer/call_resolver/edge_candidates.hpp"
#include "indexer/call_resolver/text_scan.hpp"

namespace zarn::indexer::call_resolver {
namespace {

// Language-server edges go too: their rows stay, to be copied in again before the scan, as in `run`.
constexpr std::string_view kDeleteCalls = "DELETE FROM edges WHERE source_id = ? AND type = 'CALLS'";

bool is_name_byte(char c) {
  return is_ascii_word_byte(c) || c == '$' || static_cast<unsigned char>(c) >= 0x80;
}

// Whether the body holds one of the names as a whole run of name bytes.
bool mentions(std::string_view body, const std::unordered_set<std::string_view>& names) {
  for (size_t at = 0; at < body.size();) {
    if (!is_name_byte(body[at])) {
      ++at;
      continue;
    }
    const size_t start = at;
    while (at < body.size() && is_name_byte(body[at])) ++at;
    if (names.contains(body.substr(start, at - start))) return true;
  }
  return false;
}

// Whether a picked caller or a file of the scope is in `language`.
bool in_language(const std::vector<db::Node>& nodes, const std::vector<size_t>& picked,
                 const CallerScope& scope, std::string_view language) {
  return std::ranges::find(scope.languages, language) != scope.languages.end() ||
         std::ranges::any_of(picked, [&](size_t i) { return nodes[i].language == language; });
}

}  // namespace

std::vector<size_t> CallResolver::callers_in_scope(const CallerScope& scope) {
  const std::unordered_set<std::string_view> files(scope.files.begin(), scope.files.end());
  const std::unordered_set<std::string_view> names(scope.names.begin(), scope.names.end());
  const std::vector<db::Node>& nodes = callables();
  std::vector<size_t> picked;
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (files.contains(nodes[i].file_path) || (nodes[i].raw_body && mentions(*nodes[i].raw_body, names))) {
      picked.push_back(i);
    }
  }
  return picked;
}

size_t CallResolver::rescan_callers(const CallerScope& scope) {
  const std::vector<size_t> picked = callers_in_scope(scope);
  if (picked.empty()) return 0;
  const std::vector<db::Node>& nodes = callables();
  // Worker threads only when the nodes they look up are committed: outside any transaction of the caller.
  const bool threaded = !db_.connection()->in_transaction();
  const CallResolverIndexes tables = indexes(root_.empty() ? scope.root : root_, picked);
  std::vector<db::Edge> edges = scan_callables({nodes, tables, db_}, picked, threaded);
  keep_first_of_each_pair(edges);
  db::Transaction tx(db_.pool());
  {
    db::Statement remove = tx->prepare(kDeleteCalls);
    for (size_t i : picked) remove.bind_all(nodes[i].id).run();
  }
  // As in `run`: the scan's edges first, so that a language server's adds only what the scan missed.
  db::insert_edges(db_, edges);
  try {
    integrate_lsp_edges();
  } catch (const std::exception&) {
    // As in `run`: the scan stands on source text alone.
  }
  // The callback passes only add, and they read their files again: only where their languages are.
  size_t total = edges.size();
  if (in_language(nodes, picked, scope, "php")) total += resolve_hook_wiring(scope.root);
  if (in_language(nodes, picked, scope, "razor")) total += resolve_razor_bindings(scope.root);
  tx.commit();
  log::debug(kLogTarget, "CallResolver: {} callers scanned again, {} CALLS edges", picked.size(), total);
  return total;
}

}  // namespace zarn::indexer::call_resolver
