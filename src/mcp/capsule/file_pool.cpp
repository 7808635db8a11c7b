// The file pool folded into the ranked hits. Files are ordered by the reciprocal ranks they hold in the two
// lists (the symbols' files, first hit first, and the whole files by their words), so that a file both
// lists rank well leads, and one that only its words find still comes in: a file of the pool without a hit
// stands in with its node that holds most of the question's words. For a task about code, documents and
// examples follow the code, whatever their rank.

#include <algorithm>
#include <map>
#include <set>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "db/graph_db/nodes.hpp"
#include "db/graph_db/tokenizer.hpp"
#include "graph/query_engine/search/file_pool.hpp"
#include "mcp/capsule/parts.hpp"

namespace zarn::mcp::capsule::detail {
namespace {

namespace qe = graph::query_engine;

constexpr std::string_view kLogTarget = "zarn_core_lib::mcp::capsule";
constexpr size_t kPoolFiles = 10;
// A file of the pool below this rank brings no stand-in: its words alone say too little.
constexpr size_t kStandInRanks = 5;
// The damping of reciprocal-rank fusion: rank r weighs 1 / (kFusionDamping + r).
constexpr double kFusionDamping = 3.0;
constexpr std::string_view kFileWords = "FILE_WORDS";
constexpr std::string_view kModule = "module";

// Words of a task that ask for documents rather than code.
constexpr std::string_view kDocumentWords[] = {"readme",    "docs",     "documentation", "document", "changelog",
                                               "markdown",  "guide",    "tutorial",      "example",  "examples",
                                               "docstring", "comments", "license",       "release",  "notes"};
constexpr std::string_view kAsideFolders[] = {"examples/", "example/", "docs/", "doc/"};

struct Ranks {
  std::optional<size_t> symbols;  // among the hits' files, first hit first
  std::optional<size_t> words;    // in the file pool
  double fused() const {
    double sum = 0;
    for (auto rank : {symbols, words}) {
      if (rank) sum += 1.0 / (kFusionDamping + static_cast<double>(*rank));
    }
    return sum;
  }
};

// How many of the question's distinct words the node's name and body hold.
size_t words_held(const db::Node& node, const std::set<std::string>& words) {
  std::set<std::string> held;
  for (std::string& word : db::tokenize(node.name + " " + node.raw_body.value_or(""))) {
    if (words.contains(word)) held.insert(std::move(word));
  }
  return held.size();
}

// The node that stands for a file of the pool: the one holding most of the question's words, the smaller
// on a tie; without any, the file's module node; none when the file has no node to show.
std::optional<db::Node> stand_in(Build& build, const std::string& file, const std::set<std::string>& words) {
  std::vector<db::Node> nodes = db::get_nodes_by_file(*build.engine().db, file);
  build.nodes_analyzed += nodes.size();
  std::erase_if(nodes, [&](const db::Node& node) { return excluded_test(build, node); });
  const db::Node* best = nullptr;
  size_t best_held = 0;
  for (const db::Node& node : nodes) {
    const size_t held = words_held(node, words);
    const auto lines = [](const db::Node& n) { return n.end_line - std::min(n.start_line, n.end_line); };
    if (held > best_held || (held == best_held && held > 0 && lines(node) < lines(*best))) {
      best = &node;
      best_held = held;
    }
  }
  if (!best) {
    auto module = std::find_if(nodes.begin(), nodes.end(), [](const db::Node& n) { return n.type == kModule; });
    best = module != nodes.end() ? &*module : nodes.empty() ? nullptr : &nodes.front();
  }
  if (!best) return std::nullopt;
  return *best;
}

}  // namespace

bool is_stand_in(const qe::ScoredNode& hit) {
  return hit.reason == kFileWords;
}

bool about_documents(std::string_view query) {
  for (const std::string& word : db::tokenize(query)) {
    if (std::find(std::begin(kDocumentWords), std::end(kDocumentWords), word) != std::end(kDocumentWords)) {
      return true;
    }
  }
  return false;
}

bool is_aside(const db::Node& node) {
  if (is_documentation(node)) return true;
  return std::any_of(std::begin(kAsideFolders), std::end(kAsideFolders), [&](std::string_view folder) {
    return node.file_path.starts_with(folder) || node.file_path.find("/" + std::string(folder)) != std::string::npos;
  });
}

std::vector<qe::ScoredNode> fold_file_pool(Build& build, std::vector<qe::ScoredNode> hits) {
  std::vector<db::FileHit> pool;
  try {
    pool = qe::search_file_pool(build.engine(), build.request.query, kPoolFiles, build.request.include_tests);
  } catch (const Error& e) {
    log::warn(kLogTarget, "File pool not read: {}", e.message());
  }
  std::map<std::string, Ranks> ranks;
  size_t next = 0;
  for (const qe::ScoredNode& hit : hits) {
    Ranks& rank = ranks[hit.node.file_path];
    if (!rank.symbols) rank.symbols = next++;
  }
  const std::vector<std::string> tokens = db::tokenize(build.request.query);
  const std::set<std::string> words(tokens.begin(), tokens.end());
  for (size_t at = 0; at < pool.size(); ++at) {
    const std::string& file = pool[at].file_path;
    ranks[file].words = at;
    if (ranks[file].symbols || at >= kStandInRanks) continue;
    try {
      if (std::optional<db::Node> node = stand_in(build, file, words)) {
        hits.push_back({.node = std::move(*node), .reason = std::string(kFileWords)});
      }
    } catch (const Error& e) {
      log::warn(kLogTarget, "Nodes of {} not read: {}", file, e.message());
    }
  }
  const bool documents_first = about_documents(build.request.query);
  // Stable: within a file, and between files of equal standing, the search's order holds.
  std::stable_sort(hits.begin(), hits.end(), [&](const qe::ScoredNode& a, const qe::ScoredNode& b) {
    const bool a_aside = !documents_first && is_aside(a.node);
    const bool b_aside = !documents_first && is_aside(b.node);
    if (a_aside != b_aside) return b_aside;
    return ranks[a.node.file_path].fused() > ranks[b.node.file_path].fused();
  });
  return hits;
}

}  // namespace zarn::mcp::capsule::detail
