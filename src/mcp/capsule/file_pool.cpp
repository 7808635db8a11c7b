// The file pool folded into the ranked hits. Files are ordered by the reciprocal ranks they hold in three
// lists: the symbols' files (first hit first), the whole files by their words, and the leading files by
// their best passage, the node whose name, signature and body match the question best, the words its name
// holds counting most. A passage's rank weighs in proportion to its score over the best passage's, so that
// a passage far below the best counts little whatever its rank. A file that several lists rank well leads,
// and one that only its words find still comes in, its best passage standing in for it. For a task about
// code, documents and examples follow the code, whatever their rank.

#include "graph/query_engine/search/file_pool.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "base/error.hpp"
#include "base/log.hpp"
#include "db/graph_db/fts_query.hpp"
#include "db/graph_db/nodes.hpp"
#include "db/graph_db/tokenizer.hpp"
#include "mcp/capsule/parts.hpp"
#include "utils/stop_words.hpp"

namespace zarn::mcp::capsule::detail {
namespace {

namespace qe = graph::query_engine;

constexpr std::string_view kLogTarget = "zarn_core_lib::mcp::capsule";
constexpr size_t kPoolFiles = 20;
// A file of the pool below this rank brings no stand-in: its words alone say too little.
constexpr size_t kStandInRanks = 5;
// The leading files whose nodes are read for their best passage.
constexpr size_t kPassageFiles = 20;
// The files that lead the fused order each give a pivot, whatever the search scored their hits.
constexpr size_t kLeadingFiles = 5;
// The damping of reciprocal-rank fusion: rank r weighs 1 / (kFusionDamping + r).
constexpr double kFusionDamping = 3.0;
// BM25's saturation and length normalisation, as the full-text index uses them.
constexpr double kK1 = 1.2;
constexpr double kB = 0.75;
constexpr size_t kMinStem = 4;
// A question's word that a node's name holds adds this many times its weight to the node's passage score.
constexpr double kNameWeight = 3.0;
// The least length of a name's word taken for a shortened form of a question's word.
constexpr size_t kMinShortened = 3;
constexpr std::string_view kFileWords = "FILE_WORDS";
constexpr std::string_view kModule = "module";

// Words of a task that ask for documents rather than code.
constexpr std::string_view kDocumentWords[] = {
    "readme",  "docs",     "documentation", "document", "changelog", "markdown", "guide", "tutorial",
    "example", "examples", "docstring",     "comments", "license",   "release",  "notes"};
// Folders of examples and documentation. Not `doc/`: a package of that name is common (Go's `go/doc`), and
// the prose in such a folder is a document by its kind already.
constexpr std::string_view kAsideFolders[] = {"examples/", "example/", "docs/"};

struct Ranks {
  std::optional<size_t> symbols;  // among the hits' files, first hit first
  std::optional<size_t> words;    // in the file pool
  std::optional<size_t> passage;  // by the best passage, among the files read for one
  double passage_share = 1.0;     // the best passage's score over the best of all the files read
  double fused() const {
    double sum = 0;
    for (auto rank : {symbols, words}) {
      if (rank) sum += 1.0 / (kFusionDamping + static_cast<double>(*rank));
    }
    if (passage) sum += passage_share / (kFusionDamping + static_cast<double>(*passage));
    return sum;
  }
};

struct Weighted {
  std::string root;  // the word's stem, matched as a prefix of a node's words
  double idf = 0;
};

// The stem a word's other forms share, as the full-text query stems it: a plural or past ending cut when
// enough letters remain.
std::string_view stem(std::string_view word) {
  for (std::string_view ending : {"ies", "ing", "ed", "es", "s"}) {
    if (word.size() >= ending.size() + kMinStem && word.ends_with(ending)) {
      return word.substr(0, word.size() - ending.size());
    }
  }
  return word;
}

// The question's words, stop words left out, each weighed by its inverse document frequency among the
// indexed files. A word that no file holds is left out.
std::vector<Weighted> weigh_words(const db::GraphDb& db, std::string_view query) {
  std::vector<Weighted> weighted;
  std::set<std::string> seen;
  const auto files = static_cast<double>(db::count_files_with_words(db));
  for (const std::string& word : db::tokenize(query)) {
    if (utils::is_stop_word(word) || !seen.insert(word).second) continue;
    const std::string root(stem(word));
    const auto holding = static_cast<double>(db::count_files_holding(db, root));
    if (holding == 0) continue;
    weighted.push_back({root, std::log(1.0 + (files - holding + 0.5) / (holding + 0.5))});
  }
  return weighted;
}

// A node's words, those of its name apart: a name says what the code is for.
struct NodeWords {
  std::vector<std::string> name;
  std::vector<std::string> all;  // of its name, signature and body
};

// Whether a word of a name stands for the question's word: one of its forms, or a shortened form of it
// (`canon` for "canonical", `reloc` for "relocation").
bool names(std::string_view token, const Weighted& word) {
  return token.starts_with(word.root) || (token.size() >= kMinShortened && word.root.starts_with(token));
}

// BM25 of one node's words, `average` the mean length of its file's nodes in words, plus the weight of
// each of the question's words that its name holds.
double passage_score(const NodeWords& tokens, const std::vector<Weighted>& words, double average) {
  const double norm = kK1 * (1 - kB + kB * static_cast<double>(tokens.all.size()) / std::max(average, 1.0));
  double score = 0;
  for (const Weighted& word : words) {
    const auto tf = static_cast<double>(
        std::count_if(tokens.all.begin(), tokens.all.end(),
                      [&](const std::string& token) { return token.starts_with(word.root); }));
    if (tf > 0) score += word.idf * tf * (kK1 + 1) / (tf + norm);
    if (std::any_of(tokens.name.begin(), tokens.name.end(),
                    [&](const std::string& token) { return names(token, word); })) {
      score += kNameWeight * word.idf;
    }
  }
  return score;
}

struct Passage {
  std::optional<db::Node> node;  // none when the file has no node to show
  double score = 0;
};

// The file's best passage: its node that scores highest; without a score, its module node or its first.
Passage best_passage(Build& build, const std::string& file, const std::vector<Weighted>& words) {
  std::vector<db::Node> nodes = db::get_nodes_by_file(*build.engine().db, file);
  build.nodes_analyzed += nodes.size();
  std::erase_if(nodes, [&](const db::Node& node) { return excluded_test(build, node); });
  std::vector<NodeWords> tokens;
  double total = 0;
  for (const db::Node& node : nodes) {
    tokens.push_back(
        {db::tokenize(node.name), db::tokenize(fmt::format("{} {} {}", node.name, node.signature.value_or(""),
                                                           node.raw_body.value_or("")))});
    total += static_cast<double>(tokens.back().all.size());
  }
  Passage best;
  for (size_t i = 0; i < nodes.size(); ++i) {
    const double score = passage_score(tokens[i], words, total / static_cast<double>(nodes.size()));
    if (score > best.score) best = {nodes[i], score};
  }
  if (!best.node && !nodes.empty()) {
    const auto module =
        std::find_if(nodes.begin(), nodes.end(), [](const db::Node& n) { return n.type == kModule; });
    best.node = module != nodes.end() ? *module : nodes.front();
  }
  return best;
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
    return node.file_path.starts_with(folder) ||
           node.file_path.find("/" + std::string(folder)) != std::string::npos;
  });
}

std::vector<qe::ScoredNode> fold_file_pool(Build& build, std::vector<qe::ScoredNode> hits) {
  std::vector<db::FileHit> pool;
  std::vector<Weighted> words;
  try {
    pool = qe::search_file_pool(build.engine(), build.request.query, kPoolFiles, build.request.include_tests);
    words = weigh_words(*build.engine().db, build.request.query);
  } catch (const Error& e) {
    log::warn(kLogTarget, "File pool not read: {}", e.message());
  }
  const bool documents_first = about_documents(build.request.query);
  // A question of one word names what it wants, and the search found it: the files that only mention it,
  // its callers and importers, are the supporting items' to show.
  const bool stand_ins = hits.empty() || db::split_query_words(build.request.query).size() > 1;
  const auto aside = [&](const db::Node& node) { return !documents_first && is_aside(node); };
  std::map<std::string, Ranks> ranks;
  std::vector<std::string> files;  // the hits' files in order of first sight, then the pool's
  for (const qe::ScoredNode& hit : hits) {
    Ranks& rank = ranks[hit.node.file_path];
    if (!rank.symbols) {
      rank.symbols = files.size();
      files.push_back(hit.node.file_path);
    }
  }
  for (size_t at = 0; at < pool.size(); ++at) {
    if (!ranks.contains(pool[at].file_path)) files.push_back(pool[at].file_path);
    ranks[pool[at].file_path].words = at;
  }
  std::stable_sort(files.begin(), files.end(), [&](const std::string& a, const std::string& b) {
    return ranks[a].fused() > ranks[b].fused();
  });
  std::vector<std::pair<double, std::string>> passages;
  for (const std::string& file : files) {
    if (passages.size() == kPassageFiles) break;
    Passage passage;
    try {
      passage = best_passage(build, file, words);
    } catch (const Error& e) {
      log::warn(kLogTarget, "Nodes of {} not read: {}", file, e.message());
      continue;
    }
    if (!passage.node || aside(*passage.node)) continue;
    passages.emplace_back(passage.score, file);
    const Ranks& rank = ranks[file];
    if (stand_ins && !rank.symbols && rank.words && *rank.words < kStandInRanks) {
      hits.push_back({.node = std::move(*passage.node), .reason = std::string(kFileWords)});
    }
  }
  std::stable_sort(passages.begin(), passages.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  for (size_t at = 0; at < passages.size(); ++at) {
    if (passages[at].first > 0) {
      Ranks& rank = ranks[passages[at].second];
      rank.passage = at;
      rank.passage_share = passages[at].first / passages.front().first;
    }
  }
  // Stable: within a file, and between files of equal standing, the search's order holds.
  std::stable_sort(hits.begin(), hits.end(), [&](const qe::ScoredNode& a, const qe::ScoredNode& b) {
    if (aside(a.node) != aside(b.node)) return aside(b.node);
    return ranks[a.node.file_path].fused() > ranks[b.node.file_path].fused();
  });
  std::set<std::string> leading;
  for (const qe::ScoredNode& hit : hits) {
    if (leading.size() == kLeadingFiles) break;
    if (leading.insert(hit.node.file_path).second) build.leading.insert(hit.node.id);
  }
  return hits;
}

}  // namespace zarn::mcp::capsule::detail
