#include "llm/preprocess/agentic_loop.hpp"

#include <array>
#include <variant>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "llm/preprocess/log_target.hpp"
#include "llm/preprocess/seed.hpp"
#include "llm/preprocess/state.hpp"
#include "llm/preprocess/tools.hpp"
#include "llm/preprocess/turns.hpp"
#include "llm/prompts.hpp"

namespace zarn::prose_compress::llm::preprocess {
namespace {

// A seed that names this many references answers without the model.
constexpr size_t kFastExitFound = 3;
constexpr size_t kQuotedTurnBytes = 120;
constexpr uint64_t kTurnMaxTokens = 80;
constexpr float kTurnTemperature = 0.1F;
constexpr float kTurnTopP = 0.9F;
constexpr std::string_view kDoneRejected =
    "(previous Done rejected: need a real file path or FQN, retry with D:<file>::<sym> L<line>)";
constexpr std::string_view kInvalidResponse = "(invalid response \u2014 use D:<file>::<sym> L<line>)";

struct IntentHint {
  std::string_view intent;
  std::string_view hint;
};
constexpr std::array<IntentHint, 3> kIntentHints{{
    {"debug", "hint: trace callers and inspect error paths"},
    {"modify", "hint: check existing usages to preserve behavior"},
    {"refactor", "hint: review all call sites before changing signatures"},
}};
constexpr std::string_view kExploreHint = "hint: start here to understand the code";

std::string own_answer(const AgenticState& state) {
  return "ctx: " + text::join(state.found, "; ") + "\n" + std::string(intent_hint(state.intent));
}

std::string state_line(const AgenticState& state) {
  if (state.found.empty() && state.tried_queries.empty()) return {};
  return "F:" + text::join(state.found, "|") + "|T:" + text::join(state.tried_queries, ",");
}

GenerateOptions turn_options(const PreprocessContext& context, const AgenticState& state) {
  const auto left =
      std::max(std::chrono::nanoseconds::zero(), std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                     state.deadline - std::chrono::steady_clock::now()));
  const auto per_turn = context.preprocess_timeout / context.max_agentic_turns;
  return {.stop = {"\n\n"},
          .timeout = std::min(per_turn, left),
          .max_tokens = kTurnMaxTokens,
          .temperature = kTurnTemperature,
          .top_p = kTurnTopP};
}

std::string model_output(const std::string& prompt, const PreprocessContext& context,
                         const AgenticState& state) {
  return prompts::strip_code_fences(context.backend->generate(prompt, turn_options(context, state)));
}

// The model's turns until one answers, the turns or the time run out, or the model fails.
std::optional<std::string> take_turns(std::string_view task, const PreprocessContext& context,
                                      AgenticState& state) {
  while (state.turn < state.max_turns) {
    const uint32_t i = state.turn++;
    if (std::chrono::steady_clock::now() >= state.deadline) {
      log::info(kLogTarget, "v2: deadline reached at turn {}", i);
      break;
    }
    collect_valid_refs(state.last_result, context, state.found);
    const std::string prompt = prompts::fill(prompts::agentic_turn_prompt(state.intent),
                                             {std::to_string(i), state_line(state), task, state.last_result});
    std::string output;
    try {
      output = model_output(prompt, context, state);
    } catch (const std::exception& e) {
      log::warn(kLogTarget, "v2: LLM error at turn {}: {}", i, e.what());
      break;
    }
    log::debug(kLogTarget, "v2 turn {} output: {}", i, text::truncate_bytes(output, kQuotedTurnBytes));
    const auto action = parse_turn_answer(output);
    if (!action) {
      if (auto answer = handle_unparseable(output, i, context, state)) return answer;
      state.last_result = kInvalidResponse;
    } else if (const auto* tool = std::get_if<ToolRequest>(&*action)) {
      state.last_result = run_tool(*tool, context, state);
    } else if (auto answer = convert_done_to_ctx(std::get<Done>(*action).text, context)) {
      log::info(kLogTarget, "v2: Done accepted at turn {}", i);
      return answer;
    } else {
      log::info(kLogTarget, "v2: Done rejected at turn {}: no valid refs", i);
      state.last_result = kDoneRejected;
    }
    collect_valid_refs(state.last_result, context, state.found);
    log::info(kLogTarget, "v2: end of turn {} state.found.len()={}", i, state.found.size());
  }
  return std::nullopt;
}

}  // namespace

std::string_view intent_hint(std::string_view intent) {
  for (const IntentHint& entry : kIntentHints) {
    if (entry.intent == intent) return entry.hint;
  }
  return kExploreHint;
}

std::string agentic_loop_v2(std::string_view task, std::string_view intent,
                            const PreprocessContext& context) {
  AgenticState state{.max_turns = context.max_agentic_turns,
                     .deadline = std::chrono::steady_clock::now() + context.preprocess_timeout,
                     .intent = std::string(intent)};
  const float top_rank = seed_found(task, context, state);
  if (state.found.size() >= kFastExitFound) {
    log::info(kLogTarget, "v2: fast-exit from seed (state.found.len()={}, top rank {:.3f})",
              state.found.size(), top_rank);
    return own_answer(state);
  }
  if (auto answer = take_turns(task, context, state)) return std::move(*answer);
  log::info(kLogTarget, "v2: loop exhausted after {} turns, state.found.len()={}", state.max_turns,
            state.found.size());
  if (state.found.empty()) throw Error("no DB-valid refs (seed empty and LLM turns unproductive)");
  return own_answer(state);
}

}  // namespace zarn::prose_compress::llm::preprocess
