// The final selection: demotions by path, the files the question names, the duplicate merge, the order by
// score and room for code among the first results.

#include <cmath>
#include <unordered_set>

#include "base/log.hpp"
#include "base/text.hpp"
#include "db/graph_db/edges.hpp"
#include "db/graph_db/nodes.hpp"
#include "graph/query_engine/path_kinds.hpp"
#include "graph/query_engine/search/hit_merge.hpp"
#include "graph/query_engine/search/path_demotion.hpp"
#include "graph/query_engine/search/search_state.hpp"

namespace zarn::graph::query_engine {
namespace {

constexpr float kExternalFactor = 0.2f;
constexpr float kAgentOrAssetFactor = 0.1f;
constexpr float kDiaryFactor = 0.15f;
constexpr size_t kMinMentionBytes = 5;
constexpr size_t kMaxExtensionBytes = 4;
constexpr int64_t kNamedFileSymbols = 3;
constexpr size_t kCodeRoom = 3;
constexpr std::string_view kMentionSeparators = "\"'`(),;:<>[]{}";

// The file names written in the question, each once, in order of first appearance.
std::vector<std::string> mentions(std::string_view query) {
  std::vector<std::string> found;
  std::unordered_set<std::string> seen;
  const auto consider = [&](std::string_view piece) {
    while (!piece.empty() && (piece.front() == '.' || piece.front() == '/')) piece.remove_prefix(1);
    while (!piece.empty() && (piece.back() == '.' || piece.back() == '/')) piece.remove_suffix(1);
    const size_t dot = piece.rfind('.');
    if (piece.size() < kMinMentionBytes || dot == std::string_view::npos) return;
    const std::string_view extension = piece.substr(dot + 1);
    if (extension.empty() || extension.size() > kMaxExtensionBytes) return;
    if (!std::all_of(extension.begin(), extension.end(),
                     [](char c) { return text::is_ascii_alnum(static_cast<unsigned char>(c)); })) {
      return;
    }
    if (seen.emplace(piece).second) found.emplace_back(piece);
  };
  size_t pos = 0, start = 0;
  while (pos < query.size()) {
    const size_t at = pos;
    const char32_t c = text::decode(query, pos);
    const bool separator =
        text::is_whitespace(c) ||
        (c < 0x80 && kMentionSeparators.find(static_cast<char>(c)) != std::string_view::npos);
    if (separator) {
      consider(query.substr(start, at - start));
      start = pos;
    }
  }
  consider(query.substr(start));
  return found;
}

bool matches_mention(const ScoredNode& hit, const std::string& mention) {
  return path_matches_mention(text::ascii_to_lower(hit.node.file_path), mention);
}

// The last two '/' parts of the mention, lower-cased.
std::string fragment_of(std::string_view mention) {
  const size_t last = mention.rfind('/');
  if (last != std::string_view::npos && last > 0) {
    const size_t before = mention.rfind('/', last - 1);
    if (before != std::string_view::npos) mention.remove_prefix(before + 1);
  }
  return text::to_lower(mention);
}

void add_named_file(SearchState& state, const std::string& mention) {
  const std::string fragment = fragment_of(mention);
  std::vector<std::string> unparsed;
  try {
    unparsed = db::find_unparsed_files(state.db, {fragment}, 1);
  } catch (const Error&) {
  }
  if (!unparsed.empty()) {
    const std::string& path = unparsed.front();
    const bool listed = std::any_of(state.hits.begin(), state.hits.end(),
                                    [&](const ScoredNode& hit) { return hit.node.file_path == path; });
    if (!listed) {
      state.hits.push_back(synthetic_file_hit(
          path, fmt::format("named in the question (\"{}\"), no symbols indexed in it", mention), 0.0f));
      return;
    }
  }
  std::vector<db::Node> symbols;
  try {
    symbols = db::find_symbols_in_matching_files(state.db, fragment, kNamedFileSymbols);
  } catch (const Error&) {
    return;
  }
  for (db::Node& node : symbols) {
    std::pair<int64_t, int64_t> degree{0, 0};
    try {
      degree = db::get_degree(state.db, node.id);
    } catch (const Error&) {
    }
    state.hits.push_back(ScoredNode{std::move(node), fmt::format("named in the question (\"{}\")", mention),
                                    degree.first, degree.second, 0.0f});
  }
}

bool by_score(const ScoredNode& a, const ScoredNode& b) {
  // NaN sorts last, so that the order stays a strict weak one.
  const float x = std::isnan(a.score) ? -INFINITY : a.score;
  const float y = std::isnan(b.score) ? -INFINITY : b.score;
  return x > y;
}

}  // namespace

ScoredNode synthetic_file_hit(const std::string& path, std::string reason, float score) {
  const size_t slash = path.rfind('/');
  db::Node node{.id = "file:" + path,
                .type = "file",
                .name = slash == std::string::npos ? path : path.substr(slash + 1),
                .fqn = path,
                .file_path = path,
                .start_line = 1,
                .end_line = 1,
                .is_exported = true,
                .language = "unknown"};
  return ScoredNode{std::move(node), std::move(reason), 0, 0, score};
}

bool is_documentation(const ScoredNode& hit) {
  return hit.node.language == "markdown" || hit.node.language == "json_manifest";
}

void demote_by_path(SearchState& state) {
  for (ScoredNode& hit : state.hits) {
    const std::string& path = hit.node.file_path;
    // A language code in a code path is more often a word ("request-id.ts", "src/id/"): symbols the question
    // names exactly keep their score there.
    const bool language_codes = !(state.exact_ids.contains(hit.node.id) && !is_documentation(hit));
    if (is_external_code_path(path)) hit.score *= kExternalFactor;
    if (is_agent_or_asset_path(path)) hit.score *= kAgentOrAssetFactor;
    if (is_diary_path(path, language_codes)) {
      const float demoted = hit.score * kDiaryFactor;
      log::debug(kLogTarget, "rank: {} is a diary path, score {:.2f} -> {:.2f}", path, hit.score, demoted);
      hit.score = demoted;
      hit.reason += " - diary path";
    }
    if (language_codes && is_translation_path(path)) hit.score = 0.0f;
  }
}

void add_named_files(SearchState& state) {
  const std::vector<std::string> named = mentions(state.query);
  for (const std::string& mention : named) {
    const bool found = std::any_of(state.hits.begin(), state.hits.end(),
                                   [&](const ScoredNode& hit) { return matches_mention(hit, mention); });
    if (!found) add_named_file(state, mention);
  }
  if (named.empty() || state.hits.empty()) return;
  float top = 0.0f;
  for (const ScoredNode& hit : state.hits) {
    if (hit.score > top) top = hit.score;
  }
  for (ScoredNode& hit : state.hits) {
    if (std::none_of(named.begin(), named.end(),
                     [&](const std::string& m) { return matches_mention(hit, m); }))
      continue;
    hit.score = std::fmax(hit.score, top + 1.0f);
    hit.reason = "named in the question — " + hit.reason;
  }
}

void order_and_make_room_for_code(SearchState& state) {
  std::vector<ScoredNode> hits = merge_duplicate_hits(std::move(state.hits));
  if (hits.size() >= 2) std::stable_sort(hits.begin(), hits.end(), by_score);
  const size_t limit = state.limit;
  if (limit > kCodeRoom && hits.size() > limit) {
    const auto documents =
        std::count_if(hits.begin(), hits.begin() + static_cast<std::ptrdiff_t>(limit), is_documentation);
    if (static_cast<size_t>(documents) > limit - kCodeRoom) {
      std::vector<ScoredNode> room;
      std::unordered_set<std::string> taken;
      for (const ScoredNode& hit : hits) {
        if (room.size() == kCodeRoom) break;
        if (!is_documentation(hit)) {
          room.push_back(hit);
          taken.insert(hit.node.id);
        }
      }
      for (const ScoredNode& hit : hits) {
        if (room.size() >= limit) break;
        if (taken.insert(hit.node.id).second) room.push_back(hit);
      }
      std::stable_sort(room.begin(), room.end(), by_score);
      hits = std::move(room);
    }
  }
  state.hits = std::move(hits);
}

}  // namespace zarn::graph::query_engine
