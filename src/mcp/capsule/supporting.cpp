// Supporting items: what lies around the pivots, as skeletons, each symbol once. The candidates are the hits
// that missed the floor, the pivots' neighbours along the graph (incoming edges first, the pivots taken in
// turn at each depth) and the files that change together with the pivots' files; they are ranked by how many
// of the question's words they hold, search hits first, the walk's order breaking ties, and taken one by
// one while their rendered form fits. A neighbour beyond the first depth that holds none of the words says
// nothing about the question and is left out.

#include <fmt/core.h>

#include <algorithm>
#include <optional>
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
  // A symbol's node until its skeleton is rendered, which waits until the ranking reaches it: read without
  // body and skeletons while `whole` is false.
  std::optional<db::Node> node;
  bool whole = false;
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

  // A candidate of the node's skeleton unless the node is shown already. Its relevance needs the node's
  // name, fqn, signature and docstring; `whole` tells whether the body and skeletons are read too.
  void add(const db::Node& node, std::string relationship, uint32_t depth, bool whole) {
    if (excluded_test(build, node) || build.shown.contains(node.id)) return;
    const size_t held = relevance(fmt::format("{} {} {} {}", node.name, node.fqn, node.signature.value_or(""),
                                              node.docstring.value_or("")));
    if (Candidate* added =
            add_text(node.id, node.file_path, node.fqn, {}, std::move(relationship), held, depth)) {
      added->node = node;
      added->whole = whole;
    }
  }

  Candidate* add_text(const std::string& key, const std::string& file, const std::string& fqn,
                      std::string text, std::string relationship, size_t held, uint32_t depth) {
    if (held == 0 && depth > 1) return nullptr;
    if (!seen.insert(key).second) return nullptr;
    candidates.push_back({.key = key,
                          .item = {.repo = build.context.alias,
                                   .file_path = file,
                                   .skeleton = std::move(text),
                                   .relationship = std::move(relationship),
                                   .fqn = fqn},
                          .relevance = held,
                          .depth = depth,
                          .order = candidates.size()});
    return &candidates.back();
  }

  // Reads whole the node of the candidate at `at` and of those after it in rank order still read narrow, up
  // to a chunk: those the ranking reaches next. A node gone from the index keeps its narrow row.
  void read_whole(size_t at) {
    std::vector<size_t> chunk;
    std::vector<std::string> ids;
    for (size_t i = at; i < candidates.size() && chunk.size() < kWholeChunk; ++i) {
      if (!candidates[i].node || candidates[i].whole) continue;
      chunk.push_back(i);
      ids.push_back(candidates[i].node->id);
    }
    std::unordered_map<std::string, db::Node> full = qe::full_nodes(*build.engine().db, ids);
    for (size_t i : chunk) {
      if (auto found = full.find(candidates[i].node->id); found != full.end())
        candidates[i].node = std::move(found->second);
      candidates[i].whole = true;
    }
  }

  // The candidate's skeleton, rendered from its whole node; false when its node could not be read.
  bool render(size_t at) {
    Candidate& candidate = candidates[at];
    if (!candidate.node) return true;
    try {
      if (!candidate.whole) read_whole(at);
    } catch (const Error& e) {
      log::warn(kLogTarget, "A neighbour of the pivots not read: {}", e.message());
      candidate.node.reset();
      return false;
    }
    const db::Node& node = *candidate.node;
    const auto view = parser::skeleton::node_skeleton(node, build.detail, candidate.item.relationship);
    candidate.item.skeleton = is_documentation(node) ? build.prose_text(view.skeleton) : view.skeleton;
    candidate.node.reset();
    return true;
  }

  // The candidates by rank, each charged as the answer renders it, while the allowance lasts.
  std::vector<CapsuleSupporting> take() {
    std::stable_sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
      if ((a.depth == 0) != (b.depth == 0)) return a.depth == 0;
      return a.relevance > b.relevance;
    });
    std::vector<CapsuleSupporting> taken;
    for (size_t at = 0; at < candidates.size(); ++at) {
      if (allowance.left < kMinItemTokens) break;
      if (!render(at)) continue;
      Candidate& candidate = candidates[at];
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

// The signatures and docstrings of these nodes, by id: what a neighbour's relevance reads besides its narrow
// row. They lie before the body and the skeletons, so the read stays off the big rows' overflow pages.
std::unordered_map<std::string, std::pair<std::optional<std::string>, std::optional<std::string>>> summaries(
    const db::GraphDb& db, const std::vector<std::string>& ids) {
  std::unordered_map<std::string, std::pair<std::optional<std::string>, std::optional<std::string>>> found;
  qe::for_each_row_in(
      db, ids,
      [](size_t n) {
        return "SELECT id, signature, docstring FROM nodes WHERE id IN (" + qe::placeholders(n) + ")";
      },
      [&](const db::Statement& row) {
        found.emplace(row.text(0), std::pair{row.optional_text(1), row.optional_text(2)});
      });
  return found;
}

// A pivot's walk. Its current ring is read narrow, and only as far as the turns reach it; the nodes the turns
// take get their signatures and docstrings a chunk at a time, for their relevance. The budget cuts most
// rings off long before their end.
struct PivotWalk {
  qe::NeighbourWalk walk;
  size_t summed = 0;     // how many lead the current ring with their signatures and docstrings
  bool in_ring = false;  // false once the walk failed or has no ring at this depth

  // The current ring's neighbour at `at`, read narrow; null past the ring's end.
  const qe::Neighbour* narrow(size_t at) { return in_ring ? walk.ring_at(at) : nullptr; }

  // The same neighbour with its signature and docstring, with those that follow it as far as the ring is
  // read, up to a chunk.
  const db::Node& node(const db::GraphDb& db, size_t at) {
    if (at >= summed) {
      const size_t end = std::min(walk.ring_read(), at + kWholeChunk);
      std::vector<std::string> ids;
      for (size_t i = summed; i < end; ++i) ids.push_back(walk.ring_at(i)->node.id);
      auto read = summaries(db, ids);
      for (size_t i = summed; i < end; ++i) {
        db::Node& node = walk.ring_at(i)->node;
        if (auto found = read.find(node.id); found != read.end()) {
          node.signature = std::move(found->second.first);
          node.docstring = std::move(found->second.second);
        }
      }
      summed = end;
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
      walks[i].summed = 0;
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
          items.add(walks[i].node(db, turn), neighbour->label, depth, false);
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
    items.add(hit.node, std::string(kSearchHit), 0, true);
  }
  add_neighbours(items, pivots, build.request.pivot_depth.value_or(kDefaultPivotDepth));
  add_co_changes(items, pivots);
  return items.take();
}

}  // namespace zarn::mcp::capsule::detail
