// Supporting items: what lies around the pivots, as skeletons, each symbol once. The candidates are the hits
// that missed the floor, the pivots' neighbours along the graph (incoming edges first, the pivots taken in
// turn at each depth) and the files that change together with the pivots' files; they are ranked by how many
// of the question's words they hold, search hits first, the walk's order breaking ties, and taken one by
// one while their rendered form fits. A neighbour beyond the first depth that holds none of the words says
// nothing about the question and is left out.

#include <fmt/core.h>

#include <algorithm>
#include <unordered_map>

#include "base/error.hpp"
#include "base/log.hpp"
#include "db/graph_db/lineage.hpp"
#include "db/graph_db/nodes.hpp"
#include "db/graph_db/tokenizer.hpp"
#include "graph/query_engine/search/index_reads.hpp"
#include "graph/query_engine/traversal.hpp"
#include "mcp/capsule/parts.hpp"
#include "utils/stop_words.hpp"
#include "utils/words.hpp"

namespace zarn::mcp::capsule::detail {
namespace {

namespace qe = graph::query_engine;

constexpr std::string_view kLogTarget = "zarn_core_lib::mcp::capsule";
constexpr std::string_view kSearchHit = "SEARCH_HIT";
// Below this many free tokens no skeleton fits: stop taking.
constexpr uint64_t kMinItemTokens = 8;
// The walk stops once it has this many candidates: more would only be ranked out.
constexpr size_t kMaxCandidates = 160;
// An item as the answer renders it: its list line, then its skeleton in a fence.
constexpr std::string_view kRendered = "- `{}` · {} · {}\n```\n{}\n```\n";
constexpr uint32_t kCoChangeDepth = 3;
constexpr size_t kOutlineSymbols = 12;
constexpr std::string_view kFileKey = "file:";
constexpr size_t kWholeChunk = 32;

struct Candidate {
  std::string key;  // a node id, or "file:" and the path
  CapsuleSupporting item;
  size_t relevance = 0;  // distinct words of the question it holds
  uint32_t depth = 0;    // 0 for a search hit
  size_t order = 0;      // of the walk
};

struct Items {
  Build& build;
  Allowance& allowance;
  std::set<std::string> words;  // of the question, stop words left out
  std::vector<Candidate> candidates;
  std::set<std::string> seen;

  bool full() const { return candidates.size() >= kMaxCandidates; }

  size_t relevance(std::string_view text) const {
    std::set<std::string> held;
    for (std::string& word : db::tokenize(text)) {
      if (words.contains(word)) held.insert(std::move(word));
    }
    return held.size();
  }

  // A candidate of the node's skeleton unless the node is shown already.
  void add(const db::Node& node, std::string relationship, uint32_t depth) {
    if (excluded_test(build, node) || build.shown.contains(node.id)) return;
    const auto view = parser::skeleton::node_skeleton(node, build.detail, relationship);
    std::string skeleton = is_documentation(node) ? build.prose_text(view.skeleton) : view.skeleton;
    const size_t held = relevance(fmt::format("{} {} {} {}", node.name, node.fqn, node.signature.value_or(""),
                                              node.docstring.value_or("")));
    add_text(node.id, node.file_path, node.fqn, std::move(skeleton), std::move(relationship), held, depth);
  }

  void add_text(const std::string& key, const std::string& file, const std::string& fqn, std::string text,
                std::string relationship, size_t held, uint32_t depth) {
    if (held == 0 && depth > 1) return;
    if (!seen.insert(key).second) return;
    candidates.push_back({.key = key,
                          .item = {.repo = build.context.alias,
                                   .file_path = file,
                                   .skeleton = std::move(text),
                                   .relationship = std::move(relationship),
                                   .fqn = fqn},
                          .relevance = held,
                          .depth = depth,
                          .order = candidates.size()});
  }

  // The candidates by rank, each charged as the answer renders it, while the allowance lasts.
  std::vector<CapsuleSupporting> take() {
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
      if ((a.depth == 0) != (b.depth == 0)) return a.depth == 0;
      return a.relevance > b.relevance;
    });
    std::vector<CapsuleSupporting> taken;
    for (Candidate& candidate : candidates) {
      if (allowance.left < kMinItemTokens) break;
      CapsuleSupporting& item = candidate.item;
      const uint64_t tokens =
          tokens_of(fmt::format(kRendered, item.fqn, item.relationship, item.file_path, item.skeleton));
      if (!allowance.take(tokens)) continue;
      build.shown.insert(candidate.key);
      item.token_count = tokens;
      taken.push_back(std::move(item));
    }
    return taken;
  }
};

// A pivot's walk. Its current ring is read narrow, and only as far as the turns reach it; the nodes the turns
// take are read whole a chunk at a time. The budget cuts most rings off long before their end.
struct PivotWalk {
  qe::NeighbourWalk walk;
  size_t whole = 0;      // how many lead the current ring read whole
  bool in_ring = false;  // false once the walk failed or has no ring at this depth

  // The current ring's neighbour at `at`, read narrow; null past the ring's end.
  const qe::Neighbour* narrow(size_t at) { return in_ring ? walk.ring_at(at) : nullptr; }

  // The same neighbour whole, with those that follow it as far as the ring is read, up to a chunk.
  const db::Node& node(const db::GraphDb& db, size_t at) {
    if (at >= whole) {
      const size_t end = std::min(walk.ring_read(), at + kWholeChunk);
      std::vector<std::string> ids;
      for (size_t i = whole; i < end; ++i) ids.push_back(walk.ring_at(i)->node.id);
      std::unordered_map<std::string, db::Node> full = qe::full_nodes(db, ids);
      for (size_t i = whole; i < end; ++i) {
        qe::Neighbour& neighbour = *walk.ring_at(i);
        if (auto found = full.find(neighbour.node.id); found != full.end())
          neighbour.node = std::move(found->second);
      }
      whole = end;
    }
    return walk.ring_at(at)->node;
  }
};

// The neighbours at each depth of each pivot, the pivots taken in turn. One reader serves every walk, so that
// a node or folder that several pivots meet is read once, and each walk goes one depth further a round and
// reads a ring only as far as the turns reach, so that a full budget stops the walks. The graph's figures
// count what the walks read.
void add_neighbours(Items& items, const std::vector<CapsulePivot>& pivots, uint32_t max_depth) {
  const db::GraphDb& db = *items.build.engine().db;
  qe::LinkReader links(db);
  std::vector<PivotWalk> walks;
  walks.reserve(pivots.size());
  for (const CapsulePivot& pivot : pivots) walks.push_back({qe::NeighbourWalk(links, pivot.node.id, true)});
  std::vector<bool> failed(pivots.size(), false);
  // A walk that fails is left where it stands; what it gave before stays.
  auto fail = [&](size_t i, const Error& e) {
    failed[i] = true;
    walks[i].in_ring = false;
    log::warn(kLogTarget, "Neighbours of {} not read: {}", pivots[i].node.fqn, e.message());
  };
  for (uint32_t depth = 1; depth <= max_depth && !items.full(); ++depth) {
    for (size_t i = 0; i < walks.size(); ++i) {
      walks[i].whole = 0;
      walks[i].in_ring = false;
      if (failed[i]) continue;
      try {
        walks[i].in_ring = walks[i].walk.next_depth();
      } catch (const Error& e) {
        fail(i, e);
      }
    }
    for (size_t turn = 0; !items.full(); ++turn) {
      bool any = false;
      for (size_t i = 0; i < walks.size(); ++i) {
        const qe::Neighbour* neighbour = nullptr;
        try {
          neighbour = walks[i].narrow(turn);
        } catch (const Error& e) {
          fail(i, e);
        }
        if (!neighbour) continue;
        any = true;
        try {
          items.add(walks[i].node(db, turn), neighbour->label, depth);
        } catch (const Error& e) {
          log::warn(kLogTarget, "A neighbour of the pivots not read: {}", e.message());
        }
      }
      if (!any) break;
    }
  }
  for (const PivotWalk& walk : walks) {
    items.build.nodes_analyzed += walk.walk.nodes_read();
    items.build.edges_traversed += walk.walk.edges_read();
  }
}

void add_co_changes(Items& items, const std::vector<CapsulePivot>& pivots) {
  std::set<std::string> pivot_files;
  std::vector<std::string> in_order;
  for (const CapsulePivot& pivot : pivots) {
    if (pivot_files.insert(pivot.file_path).second) in_order.push_back(pivot.file_path);
  }
  for (const std::string& file : in_order) {
    if (items.full()) return;
    try {
      for (const db::CoupledFile& partner : db::get_coupled_files(*items.build.engine().db, file)) {
        if (items.full()) return;
        const std::string key = std::string(kFileKey) + partner.file_path;
        if (pivot_files.contains(partner.file_path) || items.build.shown.contains(key)) continue;
        if (!items.build.request.include_tests && utils::is_test_file(partner.file_path)) continue;
        const auto nodes = db::get_nodes_by_file(*items.build.engine().db, partner.file_path);
        items.build.nodes_analyzed += nodes.size();
        if (nodes.empty()) continue;
        std::string outline = file_outline(partner.file_path, nodes);
        const size_t held = items.relevance(outline);
        items.add_text(key, partner.file_path, partner.file_path, std::move(outline),
                       fmt::format("CO_CHANGE ({:.2f})", partner.coupling_score), held, kCoChangeDepth);
      }
    } catch (const Error& e) {
      log::warn(kLogTarget, "Files changing with {} not read: {}", file, e.message());
    }
  }
}

}  // namespace

std::string file_outline(const std::string& file, const std::vector<db::Node>& nodes) {
  std::string text = fmt::format("@{}\n", file);
  size_t shown = 0;
  for (const db::Node& node : nodes) {
    if (shown == kOutlineSymbols) break;
    const std::string line = node.signature.value_or(node.type + " " + node.name);
    text += fmt::format("{} @{}\n", line.substr(0, line.find('\n')), node.start_line);
    ++shown;
  }
  if (nodes.size() > shown) text += fmt::format("… {} more symbols\n", nodes.size() - shown);
  return text;
}

bool excluded_test(const Build& build, const db::Node& node) {
  return !build.request.include_tests && (node.is_test || utils::is_test_file(node.file_path));
}

std::vector<CapsuleSupporting> make_supporting(Build& build, const std::vector<CapsulePivot>& pivots,
                                               const std::vector<qe::ScoredNode>& missed,
                                               Allowance& allowance) {
  Items items{.build = build, .allowance = allowance};
  for (const std::string& word : db::tokenize(build.request.query)) {
    if (!utils::is_stop_word(word)) items.words.insert(word);
  }
  for (const qe::ScoredNode& hit : missed) {
    if (items.full()) break;
    items.add(hit.node, std::string(kSearchHit), 0);
  }
  add_neighbours(items, pivots, build.request.pivot_depth.value_or(kDefaultPivotDepth));
  add_co_changes(items, pivots);
  return items.take();
}

}  // namespace zarn::mcp::capsule::detail
