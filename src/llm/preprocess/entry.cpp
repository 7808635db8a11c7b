// The preprocessor's entry: the gate, the classifier and the intent, then the agentic loop and its filter.

#include <array>
#include <exception>

#include "base/log.hpp"
#include "base/text.hpp"
#include "llm/preprocess.hpp"
#include "llm/preprocess/agentic_loop.hpp"
#include "llm/preprocess/gate.hpp"
#include "llm/preprocess/log_target.hpp"
#include "llm/preprocess/output.hpp"
#include "llm/prompts.hpp"

namespace zarn::prose_compress::llm::preprocess {
namespace {

constexpr size_t kQuotedLabelBytes = 50;
constexpr uint64_t kLabelMaxTokens = 8;
constexpr auto kClassifyTimeout = std::chrono::seconds(2);
constexpr auto kIntentTimeout = std::chrono::seconds(10);
constexpr std::string_view kFallbackIntent = "explore";

// Greedy and one line long: the two questions want a single word.
GenerateOptions label_options(std::chrono::nanoseconds timeout) {
  return {
      .stop = {"\n"}, .timeout = timeout, .max_tokens = kLabelMaxTokens, .temperature = 0.0F, .top_p = 1.0F};
}

enum class TaskLabel { Code, General, Trivial };
struct LabelWord {
  std::string_view word;
  std::string_view name;
  TaskLabel label;
};
// Tested in this order, as substrings: "no code" is code.
constexpr std::array<LabelWord, 3> kLabelWords{{
    {"code", "code", TaskLabel::Code},
    {"general", "general", TaskLabel::General},
    {"trivial", "trivial", TaskLabel::Trivial},
}};

// False when the model says the task is not about code; a failed or unclear answer lets it through.
bool classify_task(const PreprocessContext& context, std::string_view task) {
  std::string answer;
  try {
    answer = context.backend->generate(prompts::fill(prompts::kClassifyPrompt, {task}),
                                       label_options(kClassifyTimeout));
  } catch (const std::exception& e) {
    log::warn(kLogTarget, "classifier: backend.generate failed: {}", e.what());
    log::info(kLogTarget, "classifier returned None (timeout/error), proceeding");
    return true;
  }
  const std::string lowered = text::to_lower(text::trim(answer));
  for (const LabelWord& entry : kLabelWords) {
    if (lowered.find(entry.word) == std::string::npos) continue;
    log::info(kLogTarget, "classifier returned '{}'", entry.name);
    return entry.label == TaskLabel::Code;
  }
  log::debug(kLogTarget, "classifier: unrecognised response: {}",
             text::truncate_bytes(lowered, kQuotedLabelBytes));
  log::info(kLogTarget, "classifier returned None (timeout/error), proceeding");
  return true;
}

struct IntentWord {
  std::string_view word;
  std::string_view intent;
};
constexpr std::array<IntentWord, 6> kIntentWords{{
    {"read", "explore"},
    {"explore", "explore"},
    {"general", "explore"},
    {"debug", "debug"},
    {"modify", "modify"},
    {"refactor", "refactor"},
}};

// The first word of the answer, lower-cased, without trailing characters that are not alphanumeric.
std::string first_word(std::string_view answer) {
  const std::string lowered = text::to_lower(text::trim(answer));
  const auto words = text::split_whitespace(lowered);
  if (words.empty()) return {};
  std::string_view word = words.front();
  while (!word.empty()) {
    size_t last = text::floor_char_boundary(word, word.size() - 1);
    size_t next = last;
    if (text::is_alphanumeric(text::decode(word, next))) break;
    word = word.substr(0, last);
  }
  return std::string(word);
}

std::string_view detect_intent(const PreprocessContext& context, std::string_view task) {
  try {
    const std::string word = first_word(context.backend->generate(
        prompts::fill(prompts::kIntentPrompt, {task}), label_options(kIntentTimeout)));
    for (const IntentWord& entry : kIntentWords) {
      if (entry.word == word) return entry.intent;
    }
  } catch (const std::exception&) {
  }
  return context.keyword_intent ? context.keyword_intent(task) : kFallbackIntent;
}

}  // namespace

std::optional<PreprocessResult> preprocess_task(const PreprocessContext& context, std::string_view task) {
  if (!fast_gate(task, context.min_task_bytes)) {
    log::info(kLogTarget, "fast_gate rejected task as non-code");
    return std::nullopt;
  }
  log::info(kLogTarget, "fast_gate passed");
  if (has_strong_code_signal(task)) {
    log::info(kLogTarget, "skipping classifier (strong code signal)");
  } else {
    log::info(kLogTarget, "running classifier (no strong code signal)");
    if (!classify_task(context, task)) return std::nullopt;
  }
  const std::string_view intent = detect_intent(context, task);
  log::info(kLogTarget, "intent = '{}'", intent);
  log::info(kLogTarget, "running agentic loop v2 (max {} turns)", context.max_agentic_turns);
  std::string loop_text;
  try {
    loop_text = agentic_loop_v2(task, intent, context);
  } catch (const std::exception& e) {
    log::warn(kLogTarget, "agentic loop failed: {}", e.what());
    return std::nullopt;
  }
  log::info(kLogTarget, "agentic loop output ({} bytes): {}", loop_text.size(),
            text::truncate_bytes(loop_text, kQuotedOutputBytes));
  return select_output(hallucination_filter(context, loop_text));
}

}  // namespace zarn::prose_compress::llm::preprocess
