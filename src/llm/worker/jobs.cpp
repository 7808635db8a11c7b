#include "llm/worker/jobs.hpp"

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "db/graph_db/graph_db.hpp"
#include "llm/prompts.hpp"
#include "llm/retry.hpp"

namespace zarn::prose_compress::llm::worker {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::prose_compress::llm::worker";

// How long a started job queues for the model before its caller's fallback is the better answer.
constexpr auto kPromptPermitWait = std::chrono::milliseconds(500);
constexpr auto kPreprocessPermitWait = std::chrono::milliseconds(250);

constexpr float kTemperature = 0.1F;
constexpr float kTopP = 0.9F;
constexpr uint64_t kCompressMaxTokens = 1024;

// The preprocessor gets more time and more turns on a fast back end.
constexpr auto kPreprocessTimeoutFast = std::chrono::seconds(30);
constexpr auto kPreprocessTimeoutSlow = std::chrono::seconds(45);
constexpr uint32_t kAgenticTurnsFast = 5;
constexpr uint32_t kAgenticTurnsSlow = 3;
constexpr size_t kMinTaskBytes = 10;

GenerateOptions compress_options(const JobContext& context) {
  return {.stop = {},
          .timeout = context.job_timeout,
          .max_tokens = kCompressMaxTokens,
          .temperature = kTemperature,
          .top_p = kTopP};
}

}  // namespace

std::optional<std::string> quick_generate(const JobContext& context, const std::string& prompt,
                                          uint64_t max_tokens) {
  const auto permit = context.permits->acquire(kPromptPermitWait);
  if (!permit) return std::nullopt;
  const GenerateOptions options{.stop = {"\n\n", "<end_of_turn>"},
                                .timeout = context.job_timeout,
                                .max_tokens = max_tokens,
                                .temperature = kTemperature,
                                .top_p = kTopP};
  std::string answer;
  try {
    answer = prompts::strip_code_fences(context.backend->generate(prompt, options));
  } catch (const std::exception& e) {
    log::warn(kLogTarget, "quick_generate failed: {}", e.what());
    return std::nullopt;
  }
  if (text::trim(answer).empty()) return std::nullopt;
  return answer;
}

void run_prompt_job(const JobContext& context, LlmJob job) {
  const prompts::PromptJob* prompt = prompts::prompt_job(static_cast<uint8_t>(job.kind));
  if (prompt == nullptr) return;
  const std::string text = job.kind == LlmJobKind::AskT7
                               ? prompts::fill(prompt->template_text, {job.text, job.context})
                               : prompts::fill(prompt->template_text, {job.text});
  Reply answer = quick_generate(context, text, prompt->max_tokens);
  if (answer) answer = prompts::reduce_answer(*answer, prompt->form);
  job.reply.send(std::move(answer));
}

void run_upgrade_job(const JobContext& context, LlmJob job) {
  // Background work: it waits as long as the model is busy.
  const auto permit = context.permits->acquire(std::nullopt);
  if (!permit) return;
  const std::string compressed =
      retry::compress_with_retries(*context.backend, job.text, job.symbols, compress_options(context));
  if (compressed.size() >= job.text.size() || !context.graph_db) return;
  try {
    context.graph_db->connection()
        ->prepare("UPDATE observations SET content = ? WHERE id = ?")
        .bind_all(compressed, job.observation_id)
        .run();
  } catch (const std::exception& e) {
    log::warn(kLogTarget, "LLM upgrade UPDATE failed for obs {}: {}", job.observation_id, e.what());
  }
}

void run_compress_job(const JobContext& context, LlmJob job) {
  const auto permit = context.permits->acquire(kPromptPermitWait);
  if (!permit) {
    job.reply.send(std::move(job.text));
    return;
  }
  job.reply.send(
      retry::compress_with_retries(*context.backend, job.text, job.symbols, compress_options(context)));
}

void run_preprocess_job(const JobContext& context, LlmJob job) {
  const auto permit = context.permits->acquire(kPreprocessPermitWait);
  if (!permit || !context.preprocess) {
    job.reply.send(std::nullopt);
    return;
  }
  const PreprocessRequest request{
      .task = job.text,
      .preprocess_timeout = context.accelerated ? kPreprocessTimeoutFast : kPreprocessTimeoutSlow,
      .min_task_bytes = kMinTaskBytes,
      .max_agentic_turns = context.accelerated ? kAgenticTurnsFast : kAgenticTurnsSlow,
      .backend = context.backend,
      .graph_db = context.graph_db};
  std::optional<PreprocessAnswer> answer;
  try {
    answer = context.preprocess(request);
  } catch (const std::exception& e) {
    log::warn(kLogTarget, "task preprocessing failed: {}", e.what());
  }
  if (!answer) {
    job.reply.send(std::nullopt);
    return;
  }
  job.reply.send(answer->hint.empty() ? std::move(answer->ctx) : answer->ctx + "\n" + answer->hint);
}

}  // namespace zarn::prose_compress::llm::worker
