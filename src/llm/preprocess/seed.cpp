#include "llm/preprocess/seed.hpp"

#include <fmt/core.h>

#include <cmath>
#include <exception>
#include <unordered_set>
#include <vector>

#include "base/log.hpp"
#include "base/text.hpp"
#include "db/graph_db/nodes.hpp"
#include "graph/query_engine/search/search.hpp"
#include "llm/preprocess/log_target.hpp"
#include "llm/preprocess/or_empty.hpp"
#include "llm/preprocess/tools.hpp"
#include "utils/stop_words.hpp"

namespace zarn::prose_compress::llm::preprocess {
namespace {

constexpr size_t kMinWordBytes = 4;
constexpr size_t kSeedHits = 5;
constexpr size_t kFallbackWords = 5;
constexpr int64_t kFallbackRowsPerWord = 3;
constexpr size_t kFallbackEnough = 5;

struct Seed {
  std::vector<db::Node> nodes;
  float top_rank = 0.0F;
};

Seed ranked_seed(std::string_view task, const PreprocessContext& context) {
  Seed seed;
  try {
    for (auto& hit : graph::query_engine::search(*context.search_db, task, {}, kSeedHits).hits) {
      if (!std::isnan(hit.score)) seed.top_rank = std::max(seed.top_rank, hit.score);
      seed.nodes.push_back(std::move(hit.node));
    }
  } catch (const std::exception&) {
    return {};
  }
  return seed;
}

// Symbols whose names contain the task's first words, each symbol once.
std::vector<db::Node> word_seed(std::string_view task, const db::GraphDb& index) {
  std::vector<db::Node> nodes;
  std::unordered_set<std::string> fqns;
  const auto words = preprocess_word_iter(task);
  for (size_t i = 0; i < std::min(words.size(), kFallbackWords) && nodes.size() < kFallbackEnough; ++i) {
    for (db::Node& row :
         or_empty([&] { return db::search_nodes_by_name_like(index, words[i], kFallbackRowsPerWord); })) {
      if (fqns.insert(row.fqn).second) nodes.push_back(std::move(row));
    }
  }
  return nodes;
}

}  // namespace

float seed_found(std::string_view task, const PreprocessContext& context, AgenticState& state) {
  Seed seed = ranked_seed(task, context);
  if (seed.nodes.empty()) seed.nodes = word_seed(task, *context.graph_db);
  state.last_result =
      seed.nodes.empty() ? std::string("(empty)") : compress_for_model(format_node_list(seed.nodes));
  for (size_t i = 0; i < std::min(seed.nodes.size(), kMaxFound); ++i) {
    const db::Node& node = seed.nodes[i];
    add_found(state.found, fmt::format("{}::{} L{}", node.file_path, node.name, node.start_line));
  }
  log::info(kLogTarget, "v2: seed pre-populated state.found with {} refs (top rank {:.3f})",
            state.found.size(), seed.top_rank);
  return seed.top_rank;
}

std::vector<std::string_view> preprocess_word_iter(std::string_view text) {
  std::vector<std::string_view> words;
  size_t start = 0;
  size_t pos = 0;
  auto close = [&](size_t end) {
    const std::string_view piece = text.substr(start, end - start);
    if (piece.size() >= kMinWordBytes && !utils::is_stop_word(piece)) words.push_back(piece);
  };
  while (pos < text.size()) {
    const size_t at = pos;
    const char32_t c = text::decode(text, pos);
    if (c == ',' || c == '.' || text::is_whitespace(c)) {
      close(at);
      start = pos;
    }
  }
  close(text.size());
  return words;
}

}  // namespace zarn::prose_compress::llm::preprocess
