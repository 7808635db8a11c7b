// The name-contains pool: symbols whose names hold an identifier term, as the LIKE pattern "%term%" finds
// them ('_' in the term standing for any one character, ASCII letters in either case). The index's names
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

char32_t fold(char32_t c) {
  return c >= 'A' && c <= 'Z' ? c + 32 : c;
}

// Whether `name` holds a run that `pattern` matches, '_' matching any one character.
bool like_contains(std::string_view name, const std::vector<char32_t>& pattern) {
  const std::vector<char32_t> chars = text::to_chars(name);
  if (chars.size() < pattern.size()) return false;
  for (size_t start = 0; start + pattern.size() <= chars.size(); ++start) {
    size_t i = 0;
    while (i < pattern.size() && (pattern[i] == '_' || fold(pattern[i]) == fold(chars[start + i]))) ++i;
    if (i == pattern.size()) return true;
  }
  return false;
}

// The longest piece of the term between '_', ASCII-lowercased: every match holds it.
std::string longest_literal(std::string_view term) {
  std::string_view longest;
  for (std::string_view piece : text::split(term, '_')) {
    if (piece.size() > longest.size()) longest = piece;
  }
  return text::ascii_to_lower(longest);
}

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
  const std::vector<char32_t> pattern = text::to_chars(term);
  std::vector<std::string> found;
  const std::string needle = longest_literal(term);
  if (needle.empty()) {
    for (const std::string& name : state.names) {
      if (like_contains(name, pattern)) found.push_back(name);
    }
    return found;
  }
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
    if (like_contains(state.names[index], pattern)) found.push_back(state.names[index]);
    if (index + 1 >= state.names.size()) break;
    from = haystack.begin() + static_cast<std::ptrdiff_t>(state.name_starts[index + 1]);
  }
  return found;
}

}  // namespace

void name_contains_pool(SearchState& state, const std::string& term) {
  const bool wanted =
      std::any_of(term.begin(), term.end(), [](char c) { return c == '_' || (c >= 'A' && c <= 'Z'); });
  if (!wanted) return;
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
