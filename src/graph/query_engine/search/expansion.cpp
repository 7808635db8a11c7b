// Optional widening of the result: graph neighbours of the top hit (ZARN_GRAPH_EXPAND) and files that match
// the question but hold no symbols (ZARN_FILE_PIVOTS). Every read here is optional.

#include <unordered_set>

#include "base/text.hpp"
#include "db/graph_db/edges.hpp"
#include "db/graph_db/nodes.hpp"
#include "graph/query_engine/path_kinds.hpp"
#include "graph/query_engine/search/query_words.hpp"
#include "graph/query_engine/search/rank_weights.hpp"
#include "graph/query_engine/search/search_state.hpp"
#include "utils/words.hpp"

namespace zarn::graph::query_engine {
namespace {

constexpr unsigned kMaxNeighbours = 10;
constexpr unsigned kMaxFilePivots = 5;
constexpr float kNeighbourFactor = 0.9f;
constexpr float kPivotFactor = 0.9f;
constexpr float kLonePivotScore = 1.0f;

template <typename Read>
std::vector<db::Neighbor> optional_read(Read read) {
  try {
    return read();
  } catch (const Error&) {
    return {};
  }
}

}  // namespace

void expand_graph(SearchState& state) {
  const std::optional<unsigned> wanted = env_count("ZARN_GRAPH_EXPAND", 1, kMaxNeighbours);
  if (!wanted || state.hits.empty()) return;
  const ScoredNode& top = state.hits.front();
  // Narrow rows: a much-called top hit must not load every caller's body; the kept ones are completed later.
  std::vector<db::Neighbor> neighbours =
      optional_read([&] { return db::get_incoming_links(state.db, top.node.id); });
  for (db::Neighbor& outgoing :
       optional_read([&] { return db::get_outgoing_links(state.db, top.node.id); })) {
    neighbours.push_back(std::move(outgoing));
  }
  std::unordered_set<std::string> listed;
  for (const ScoredNode& hit : state.hits) listed.insert(hit.node.id);

  std::vector<ScoredNode> added;
  const float score = top.score * kNeighbourFactor;
  for (db::Neighbor& neighbour : neighbours) {
    db::Node& node = neighbour.node;
    // Once a node, however many edges lead to it.
    if (node.is_test || utils::is_test_file(node.file_path) || !listed.insert(node.id).second) continue;
    std::pair<int64_t, int64_t> degree{0, 0};
    try {
      degree = db::get_degree(state.db, node.id);
    } catch (const Error&) {
    }
    std::string reason = text::ascii_to_lower(neighbour.edge.type) + " of the top match";
    state.narrow_ids.insert(node.id);
    added.push_back(ScoredNode{std::move(node), std::move(reason), degree.first, degree.second, score});
  }
  std::stable_sort(added.begin(), added.end(),
                   [](const auto& a, const auto& b) { return a.dependents > b.dependents; });
  if (added.size() > *wanted) added.resize(*wanted);
  state.hits.insert(state.hits.begin() + 1, std::make_move_iterator(added.begin()),
                    std::make_move_iterator(added.end()));
}

void add_file_pivots(SearchState& state) {
  const std::optional<unsigned> wanted = env_count("ZARN_FILE_PIVOTS", 1, kMaxFilePivots);
  if (!wanted) return;
  std::vector<std::string> paths;
  try {
    paths = db::find_unparsed_files(state.db, lower_non_stop_tokens(state.query), *wanted);
  } catch (const Error&) {
    return;
  }
  const float score = state.hits.empty() ? kLonePivotScore : kPivotFactor * state.hits.back().score;
  for (const std::string& path : paths) {
    if (utils::is_test_file(path) || is_agent_or_asset_path(path)) continue;
    const bool listed = std::any_of(state.hits.begin(), state.hits.end(),
                                    [&](const ScoredNode& hit) { return hit.node.file_path == path; });
    if (!listed)
      state.hits.push_back(
          synthetic_file_hit(path, "file matching the question, no symbols indexed in it", score));
  }
}

}  // namespace zarn::graph::query_engine
