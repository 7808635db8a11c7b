#include "socket_server/prompt/seed_choice.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdlib>
#include <set>

#include "base/json.hpp"
#include "base/text.hpp"
#include "graph/query_engine/search/query_words.hpp"
#include "graph/query_engine/task_text.hpp"
#include "utils/words.hpp"

namespace zarn::socket_server {
namespace {

constexpr double kDefaultBar = 20.0;
constexpr double kRetriedBar = 12.0;
constexpr double kRetriedBarShare = 0.6;
constexpr double kMinRetriedBar = 1.0;
constexpr std::string_view kExactMatchClaim = "exact symbol match";
constexpr std::array<std::string_view, 5> kDocSuffixes{".md", ".markdown", ".txt", ".rst", ".adoc"};
constexpr int64_t kHitWeight = 10;
constexpr int64_t kFileWeight = 2;
constexpr int64_t kScoreBase = 5;
constexpr int64_t kMinFallbackScore = 3;
// An unnamed prompt points at the lead file when its names hold this many of the prompt's stems, or at least
// two that make up this share of them.
constexpr size_t kCoveringStems = 3;
constexpr size_t kMinCoveringStems = 2;
constexpr double kCoveringShare = 0.4;
constexpr size_t kSubwordStemBytes = 5;

std::string_view text_member(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? std::string_view(it->get_ref<const std::string&>())
                                               : std::string_view();
}

bool is_documentation(std::string_view path) {
  const std::string lower = text::ascii_to_lower(path);
  return std::ranges::any_of(kDocSuffixes, [&](std::string_view suffix) { return lower.ends_with(suffix); });
}

// Whether the prompt writes a sub-word of a name: a short one whole, a longer one by its first five letters
// ("loader" in "loaded").
bool writes_subword(const std::string& part, const std::vector<std::string>& prompt_words) {
  if (part.size() < kSubwordStemBytes) return std::ranges::find(prompt_words, part) != prompt_words.end();
  const std::string_view stem = std::string_view(part).substr(0, kSubwordStemBytes);
  return std::ranges::any_of(prompt_words, [&](const std::string& word) { return word.starts_with(stem); });
}

// Whether the reason's exact-match claim, if any, is for a name the prompt writes: whole, or as every one of
// its sub-words ("_reject" in "reject a request", "MigrationLoader" in "where migrations are loaded").
bool claim_holds(std::string_view why, std::string_view prompt) {
  if (why.find(kExactMatchClaim) == std::string_view::npos) return true;
  const std::optional<std::string_view> quoted = graph::query_engine::extract_quoted(why);
  if (!quoted) return false;
  if (utils::contains_word(*quoted, prompt)) return true;
  const std::vector<std::string> parts = graph::query_engine::identifier_subwords(*quoted);
  const std::vector<std::string> words = graph::query_engine::identifier_subwords(prompt);
  return !parts.empty() &&
         std::ranges::all_of(parts, [&](const std::string& part) { return writes_subword(part, words); });
}

struct Candidate {
  const Json* pivot;
  size_t hits = 0;
  size_t covered = 0;  // of all the prompt's stems, those in the file's path or names
  bool strong = false;
  bool named_ok = false;
  bool in_keyword_files = false;
  int64_t score = 0;
};

Candidate assess(const Json& pivot, std::string_view prompt, const SeedEvidence& evidence) {
  Candidate c{&pivot};
  const std::string_view path = text_member(pivot, "file_path");
  const std::string_view why = text_member(pivot, "why");
  const auto names = evidence.names_texts.find(std::string(path));
  const std::string_view names_text =
      names == evidence.names_texts.end() ? std::string_view() : std::string_view(names->second);
  const std::string haystack = text::ascii_to_lower(fmt::format("{} {} {}", path, why, names_text));
  c.hits = std::ranges::count_if(evidence.keywords,
                                 [&](const std::string& k) { return haystack.find(k) != std::string::npos; });
  // The reason echoes the query's words, so only what the file itself holds counts here.
  const std::string file_words = text::ascii_to_lower(fmt::format("{} {}", path, names_text));
  c.covered = std::ranges::count_if(
      evidence.stems, [&](const std::string& s) { return file_words.find(s) != std::string::npos; });
  c.named_ok = claim_holds(why, prompt);
  c.strong = pivot_score(pivot) >= kStrongPivotScore && c.named_ok;
  c.in_keyword_files = evidence.keyword_files.contains(std::string(path));
  return c;
}

// Whether the lead file's names show that an unnamed prompt is about the code.
bool covers_prompt(const Candidate& lead, size_t stems) {
  return lead.covered >= kCoveringStems ||
         (lead.covered >= kMinCoveringStems &&
          static_cast<double>(lead.covered) >= kCoveringShare * static_cast<double>(stems));
}

}  // namespace

double pivot_score(const Json& pivot) {
  if (!pivot.is_object()) return 0;
  auto it = pivot.find("relevance_score");
  return it != pivot.end() && it->is_number() ? it->get<double>() : 0;
}

double top_score(const Json& capsule) {
  if (!capsule.is_object()) return 0;
  auto pivots = capsule.find("pivots");
  return pivots != capsule.end() && pivots->is_array() && !pivots->empty() ? pivot_score(pivots->front()) : 0;
}

Json merge_retry_pivots(const Json& current, const Json& retry, std::string_view prompt) {
  if (!retry.is_array()) return current;
  const Json none = Json::array();
  const Json& kept = current.is_array() ? current : none;
  const double top = kept.empty() ? 0 : pivot_score(kept.front());
  Json merged = Json::array();
  std::set<std::pair<std::string, int64_t>> seen;
  auto add = [&](const Json& pivot) {
    const int64_t start = pivot.is_object() ? pivot.value("start_line", int64_t{0}) : 0;
    if (seen.emplace(std::string(text_member(pivot, "file_path")), start).second) merged.push_back(pivot);
  };
  auto earned_above = [&](const Json& p) {
    return pivot_score(p) > top && claim_holds(text_member(p, "why"), prompt);
  };
  for (const Json& pivot : retry)
    if (earned_above(pivot)) add(pivot);
  if (merged.empty()) return current;
  for (const Json& pivot : kept) add(pivot);
  for (const Json& pivot : retry)
    if (!earned_above(pivot)) add(pivot);
  return merged;
}

std::optional<double> seed_bar(bool own_headline, bool retried) {
  if (const char* env = std::getenv("ZARN_SEED_BAR")) {
    std::string_view text(env);
    if (text.starts_with('+')) text.remove_prefix(1);
    double bar = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), bar);
    if (!text.empty() && ec == std::errc() && end == text.data() + text.size()) {
      return retried ? std::max(bar * kRetriedBarShare, kMinRetriedBar) : bar;
    }
  }
  if (!own_headline) return std::nullopt;
  return retried ? kRetriedBar : kDefaultBar;
}

uint32_t dependents_sort_key(std::string_view why) {
  std::string_view head = why.substr(0, why.find(" dependents"));
  const size_t space = head.rfind(' ');
  if (space != std::string_view::npos) head.remove_prefix(space + 1);
  if (head.starts_with('+')) head.remove_prefix(1);
  uint32_t count = 0;
  auto [end, ec] = std::from_chars(head.data(), head.data() + head.size(), count);
  return !head.empty() && ec == std::errc() && end == head.data() + head.size() ? count : 0;
}

std::vector<Json> choose_seed_entries(const Json& pivots, std::string_view prompt,
                                      const SeedEvidence& evidence) {
  if (!pivots.is_array()) return {};
  std::vector<Candidate> qualifying;
  for (const Json& pivot : pivots) {
    if (is_documentation(text_member(pivot, "file_path"))) continue;
    Candidate c = assess(pivot, prompt, evidence);
    if (c.strong || c.hits >= 1) qualifying.push_back(c);
  }
  if (qualifying.size() > kMaxSeedEntries) qualifying.resize(kMaxSeedEntries);
  for (size_t i = 0; i < qualifying.size(); ++i) {
    Candidate& c = qualifying[i];
    const auto files = evidence.keyword_files.find(std::string(text_member(*c.pivot, "file_path")));
    const int64_t file_count = files == evidence.keyword_files.end() ? 0 : files->second;
    c.score = kHitWeight * static_cast<int64_t>(c.hits) + kFileWeight * file_count - static_cast<int64_t>(i) +
              kScoreBase;
  }
  std::vector<Candidate> ranked = qualifying;
  std::ranges::stable_sort(ranked, std::ranges::greater{}, &Candidate::score);
  auto lead = std::ranges::find_if(ranked, [](const Candidate& c) {
    return c.strong || (c.hits >= 2 && c.named_ok) || (c.hits >= 1 && c.in_keyword_files);
  });
  if (lead == ranked.end()) {
    const char* gate = std::getenv("ZARN_SEED_GATE");
    const bool strict = gate != nullptr && std::string_view(gate) == "strict";
    if (strict || qualifying.empty() || qualifying.front().score < kMinFallbackScore) return {};
    lead = std::ranges::find(ranked, qualifying.front().pivot, &Candidate::pivot);
  }
  if (evidence.unnamed && !covers_prompt(*lead, evidence.stems.size())) return {};
  std::vector<Json> entries{*lead->pivot};
  for (auto it = ranked.begin(); it != ranked.end(); ++it) {
    if (it != lead) entries.push_back(*it->pivot);
  }
  return entries;
}

}  // namespace zarn::socket_server
