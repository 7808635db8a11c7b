#include "socket_server/prompt/seed.hpp"

#include <algorithm>

#include "base/json.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "db/graph_db/nodes.hpp"
#include "graph/query_engine/task_text.hpp"
#include "llm/worker.hpp"
#include "mcp/capsule/records.hpp"
#include "socket_server/prompt/name_scan.hpp"
#include "socket_server/prompt/seed_choice.hpp"
#include "socket_server/query/capsule_merge.hpp"
#include "socket_server/query/keywords.hpp"
#include "socket_server/repos.hpp"

namespace zarn::socket_server {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::socket_server";

constexpr uint64_t kSeedTokens = 1500;
constexpr auto kModelWait = std::chrono::seconds(2);
constexpr int64_t kMaxTermMatches = 10;
constexpr size_t kMaxAcceptedTerms = 6;
constexpr int64_t kNamesPerFile = 200;

using Clock = std::chrono::steady_clock;

struct SeedRun {
  const ConnectionState& conn;
  std::vector<ServedRepo> repos;
  std::string_view prompt;
  std::string_view headline;
  Json capsule;
  bool retried = false;

  Json build(std::string query) const {
    mcp::capsule::CapsuleRequest request;
    request.query = std::move(query);
    request.max_tokens = kSeedTokens;
    request.skeleton_detail = "minimal";
    request.prose_compression = "lite";
    return build_capsule_response(request, repos, conn);
  }

  // The retry's pivots join the capsule only when some of them outrank it on their own merit. A retry that
  // fails leaves the capsule as it was.
  void retry_with(std::string_view terms) {
    Json candidate;
    try {
      candidate = build(fmt::format("{} {}", headline, terms));
    } catch (const std::exception&) {
      return;
    }
    if (!candidate.is_object() || !candidate.contains("pivots")) return;
    const Json current = capsule.contains("pivots") ? capsule["pivots"] : Json::array();
    Json merged = merge_retry_pivots(current, candidate["pivots"], prompt);
    if (merged == current) return;
    capsule["pivots"] = std::move(merged);
    retried = true;
  }
};

// Until the capsule is strong, a retry is worth its time only for a prompt that is its own headline.
bool wants_retry(const SeedRun& run, bool own_headline, Clock::time_point deadline) {
  if (!own_headline || top_score(run.capsule) >= kStrongPivotScore) return false;
  if (Clock::now() < deadline) return true;
  log::debug(kLogTarget, "seed: past the hook budget, skipping retry");
  return false;
}

// The model's new identifier terms that name between 1 and 10 symbols of the primary index.
std::vector<std::string> model_terms(const SeedRun& run) {
  const std::string_view paragraph = run.prompt.substr(0, run.prompt.find("\n\n"));
  std::optional<std::string> answer =
      prose_compress::llm::worker::ask_t5(*run.conn.llm, std::string(paragraph), kModelWait);
  if (!answer) return {};
  std::vector<std::string> accepted;
  const std::string terms = new_answer_terms(*answer, run.prompt);
  for (std::string_view term : text::split_whitespace(terms)) {
    try {
      const int64_t count = db::count_nodes_name_like(*run.conn.primary().db, text::ascii_to_lower(term));
      if (count >= 1 && count <= kMaxTermMatches) accepted.emplace_back(term);
    } catch (const std::exception&) {
    }
    if (accepted.size() == kMaxAcceptedTerms) break;
  }
  return accepted;
}

// The symbol names of the first pivots' files, lower-cased.
std::map<std::string, std::string> names_texts(const db::GraphDb& db, const Json& pivots) {
  std::map<std::string, std::string> texts;
  for (size_t i = 0; i < pivots.size() && i < kNamesTextFiles; ++i) {
    auto member = pivots[i].find("file_path");
    if (member == pivots[i].end() || !member->is_string()) continue;
    const std::string& path = member->get_ref<const std::string&>();
    if (texts.contains(path)) continue;
    std::vector<std::string> names;
    try {
      auto lease = db.connection();
      auto statement =
          lease->prepare("SELECT name FROM nodes WHERE file_path = ? LIMIT ?").bind_all(path, kNamesPerFile);
      while (statement.step()) names.push_back(statement.text(0));
    } catch (const std::exception&) {
      names.clear();
    }
    texts[path] = text::ascii_to_lower(text::join(names, " "));
  }
  return texts;
}

std::optional<std::string> seed_of(Clock::time_point deadline, const ConnectionState& conn,
                                   std::string_view prompt, PromptBasis basis) {
  SeedRun run{conn, repo_dbs_for_filter(conn, std::nullopt), prompt, graph::query_engine::headline(prompt)};
  const bool own_headline = run.headline.size() >= text::trim(prompt).size();
  run.capsule = run.build(std::string(prompt));

  const std::vector<std::string> stems = extract_keyword_stems(prompt);
  std::optional<StemNames> stem_names;
  auto scanned = [&]() -> const StemNames& {
    if (!stem_names) stem_names = scan_stem_names(*conn.primary().db, stems);
    return *stem_names;
  };
  if (wants_retry(run, own_headline, deadline) && scanned().suggestions)
    run.retry_with(*scanned().suggestions);
  if (conn.llm && wants_retry(run, own_headline, deadline)) {
    const std::vector<std::string> terms = model_terms(run);
    if (!terms.empty()) run.retry_with(text::join(terms, " "));
  }

  const Json& pivots = run.capsule.contains("pivots") ? run.capsule["pivots"] : Json::array();
  if (!pivots.is_array() || pivots.empty()) return std::nullopt;
  const std::optional<double> bar = seed_bar(own_headline, run.retried);
  if (bar && top_score(run.capsule) < *bar) return std::nullopt;

  const StemNames& names = scanned();
  const SeedEvidence evidence{names.clustered, names.file_counts, names_texts(*conn.primary().db, pivots),
                              stems, basis == PromptBasis::unnamed};
  const std::vector<Json> entries = choose_seed_entries(pivots, prompt, evidence);
  if (entries.empty()) return std::nullopt;
  return render_seed(entries);
}

}  // namespace

std::optional<std::string> build_prompt_seed(Clock::time_point deadline, const ConnectionState& conn,
                                             std::string_view prompt, PromptBasis basis) {
  try {
    return seed_of(deadline, conn, prompt, basis);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace zarn::socket_server
