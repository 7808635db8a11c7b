// The name-contains pool: symbols whose names hold an identifier term as written, ASCII letters in either
// case ('_' stands for itself: "max_retries" never finds "maxXretries"). The index's names
// are read once a search and matched here, so that a question with many terms reads `nodes` once.

#include <algorithm>
#include <functional>

#include "base/text.hpp"
#include "db/graph_db/edges.hpp"
#include "graph/query_engine/search/scoring.hpp"
#include "graph/query_engine/search/search_state.hpp"

namespace zarn::graph::query_engine {
namespace {

constexpr int64_t kContainsLimit = 5;

void read_names(SearchState& state) {
  state.names = distinct_names(state.db);
  for (const std::string& name : state.names) {
    state.name_starts.push_back(state.names_lowered.size());
    state.names_lowered.append(text::ascii_to_lower(name)).push_back('\n');
  }
  state.names_read = true;
}

std::vector<std::string> names_like(SearchState& state, std::string_view term) {
  if (!state.names_read) read_names(state);
  std::vector<std::string> found;
  const std::string needle = text::ascii_to_lower(term);
  const std::string_view haystack = state.names_lowered;
  const std::boyer_moore_horspool_searcher searcher(needle.begin(), needle.end());
  auto from = haystack.begin();
  while (true) {
    const auto at = std::search(from, haystack.end(), searcher);
    if (at == haystack.end()) break;
    const auto offset = static_cast<size_t>(at - haystack.begin());
    const size_t index =
        static_cast<size_t>(std::upper_bound(state.name_starts.begin(), state.name_starts.end(), offset) -
                            state.name_starts.begin()) -
        1;
    found.push_back(state.names[index]);
    if (index + 1 >= state.names.size()) break;
    from = haystack.begin() + static_cast<std::ptrdiff_t>(state.name_starts[index + 1]);
  }
  return found;
}

// A term worth the pool looks like code ('_' or an ASCII capital) and holds a letter or digit to match:
// "_" alone would find every snake_case name.
bool wants_contains_pool(std::string_view term) {
  const auto any = [&](auto test) { return std::any_of(term.begin(), term.end(), test); };
  return any([](char c) { return c == '_' || (c >= 'A' && c <= 'Z'); }) && any([](char c) {
           return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
         });
}

}  // namespace

void name_contains_pool(SearchState& state, const std::string& term) {
  if (!wants_contains_pool(term)) return;
  const std::vector<std::string> names = names_like(state, term);
  if (names.empty()) return;
  for (db::Node& node : nodes_named(state.db, names, kContainsLimit)) {
    if (state.seen.contains(node.id) || text::equals_ignore_ascii_case(node.name, term)) continue;
    const auto [dependents, dependencies] = db::get_degree(state.db, node.id);
    state.seen.insert(node.id);
    state.hits.push_back(name_contains_hit(std::move(node), dependents, dependencies, term));
  }
}

}  // namespace zarn::graph::query_engine
