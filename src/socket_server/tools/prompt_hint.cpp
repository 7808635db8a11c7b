#include <chrono>

#include "base/json.hpp"
#include "base/log.hpp"
#include "db/graph_db/stats.hpp"
#include "socket_server/prompt/classify.hpp"
#include "socket_server/prompt/hint_policy.hpp"
#include "socket_server/prompt/seed.hpp"
#include "socket_server/prompt/session_counters.hpp"
#include "socket_server/query/callers.hpp"
#include "socket_server/query/capsule_merge.hpp"
#include "socket_server/query/resolve.hpp"
#include "socket_server/tools/tools.hpp"
#include "utils/words.hpp"

namespace zarn::socket_server::tools {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::socket_server";

using Clock = std::chrono::steady_clock;
constexpr int64_t kDefaultBudgetMs = 3000;
constexpr int64_t kLateMarginMs = 100;

constexpr std::string_view kNoConfidenceReason =
    "no confident match: the prompt names nothing the index recognises (too short, or about code that is not "
    "indexed)";
constexpr std::string_view kSilenceReason =
    "prompt names a path we know but no symbol we can locate — nothing to add";

std::optional<std::string> string_param(const Json& params, const char* key) {
  if (!params.is_object()) return std::nullopt;
  auto it = params.find(key);
  return it != params.end() && it->is_string() ? std::optional(it->get<std::string>()) : std::nullopt;
}

int64_t budget_param(const Json& params) {
  if (!params.is_object()) return kDefaultBudgetMs;
  auto it = params.find("client_budget_ms");
  if (it == params.end() || !it->is_number_integer()) return kDefaultBudgetMs;
  if (it->is_number_unsigned())
    return static_cast<int64_t>(std::min<uint64_t>(it->get<uint64_t>(), INT64_MAX));
  return it->get<int64_t>() >= 0 ? it->get<int64_t>() : kDefaultBudgetMs;
}

Json answer(std::optional<std::string_view> hint, std::optional<std::string_view> reason) {
  Json out = Json::object();
  out["hint"] = hint ? Json(*hint) : Json(nullptr);
  out["reason"] = reason ? Json(*reason) : Json(nullptr);
  return out;
}

// One decision of one prompt: where its activity rows go and whose counters it moves.
struct Decision {
  const db::GraphDb& db;
  std::optional<std::string> agent_session;  // stored in the rows
  std::string agent;
  std::string key;  // empty: no counters

  void log(std::string_view kind) const {
    try {
      db::log_activity(db, kind, agent_session, agent);
    } catch (const std::exception&) {
    }
  }
};

// A hint or seed goes back either way; a late one is counted and logged as late.
Json finish(const Decision& d, std::string_view kind, const std::string& text, Clock::time_point start,
            int64_t budget_ms) {
  const auto elapsed = Clock::now() - start;
  const auto margin = std::chrono::milliseconds(budget_ms < kLateMarginMs ? 0 : budget_ms - kLateMarginMs);
  if (elapsed <= margin) {
    d.log(kind);
    if (!d.key.empty()) {
      orientations_served().increment(d.key);
      late_orientations().erase(d.key);
    }
    return answer(text, std::nullopt);
  }
  const auto late_ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
  d.log("late");
  const std::string note =
      fmt::format("late: {} ms > hook budget {} ms less a {} ms margin", late_ms, budget_ms, kLateMarginMs);
  log::debug(kLogTarget, "prompt_hint: {} computed for nobody ({})", kind, note);
  if (!d.key.empty()) late_orientations().increment(d.key);
  Json out = answer(text, std::nullopt);
  out["late"] = note;
  return out;
}

}  // namespace

Json handle_prompt_hint(const ConnectionState& state, const Json& params,
                        const std::optional<std::string>& session_id) {
  const std::string prompt(utils::searched_part(string_param(params, "prompt").value_or("")));
  if (params.is_object() && params.value("debug", Json()).is_boolean() && params["debug"].get<bool>()) {
    return capsule_with_query_expansion(state, prompt);
  }
  const Clock::time_point start = Clock::now();
  const int64_t budget_ms = budget_param(params);
  const Clock::time_point deadline = start + std::chrono::milliseconds(budget_ms);

  const ServedRepo& primary = state.primary();
  const HintPolicy policy = load_hint_policy(primary.root);
  const bool held_out = is_held_out(prompt, session_id, policy.holdback_pct);
  std::optional<std::string> agent_session = string_param(params, "agent_session_id");
  std::optional<std::string> origin = string_param(params, "origin");
  const Decision d{*primary.db, agent_session, normalize_agent_source(origin),
                   agent_session.value_or(session_id.value_or(""))};

  if (policy.decay_limit != 0 && !d.key.empty()) {
    const uint32_t served = orientations_served().get(d.key);
    if (served >= policy.decay_limit) {
      d.log("decay");
      return answer(std::nullopt,
                    fmt::format("injection decay: this session was already oriented {} time(s) "
                                "(limit {}) — set ambient_decay_after in .zarn/zarn.toml to change",
                                served, policy.decay_limit));
    }
  }
  if (!d.key.empty()) {
    const uint32_t late = late_orientations().get(d.key);
    if (exceeds_120_words(late, prompt)) {
      d.log("late");
      const std::string note = fmt::format("skipped: {} late orientations in this session", late);
      log::debug(kLogTarget, "prompt_hint: {} - long prompt not computed", note);
      Json out = answer(std::nullopt, fmt::format("{} - long prompts run past the hook budget on this index; "
                                                  "shorter prompts are still oriented",
                                                  note));
      out["late"] = note;
      return out;
    }
  }

  const PromptClass verdict = classify_prompt(prompt, state.repos);
  if (std::holds_alternative<prompt_class::Skip>(verdict)) return answer(std::nullopt, kNoConfidenceReason);
  if (std::holds_alternative<prompt_class::NoMatch>(verdict)) {
    if (held_out) {
      d.log("holdback");
      return answer(std::nullopt, fmt::format("field holdback: this prompt is in the {}% measurement control "
                                              "group — set holdback_pct = 0 in .zarn/zarn.toml to opt out",
                                              policy.holdback_pct));
    }
    if (policy.ambient_seed) {
      if (std::optional<std::string> seed =
              build_prompt_seed(deadline, state, prompt, PromptBasis::unnamed)) {
        return finish(d, "seed", *seed, start, budget_ms);
      }
    }
    return finish(d, "hint", std::string(kNoMatchHint), start, budget_ms);
  }

  // Ordinary words that are also files' names show nothing by themselves: their definitions and callers
  // only go with a seed that the prompt's words support.
  const prompt_class::Named& named = std::get<prompt_class::Named>(verdict);
  const bool identifier = names_identifier(named);
  std::optional<std::string> seed =
      build_prompt_seed(deadline, state, prompt, identifier ? PromptBasis::named : PromptBasis::unnamed);
  if (policy.symbol_evidence && !named.names.empty() && (identifier || seed)) {
    if (std::optional<std::string> callers = list_callers_text(state.repos, named.names)) {
      seed = seed ? *seed + "\n" + *callers : std::move(*callers);
    }
  }
  if (!seed) {
    d.log("silence");
    return answer(std::nullopt, kSilenceReason);
  }
  return finish(d, "seed", *seed, start, budget_ms);
}

}  // namespace zarn::socket_server::tools
