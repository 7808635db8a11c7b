#include <array>

#include "llm/worker.hpp"

namespace zarn::prose_compress::llm::worker {
namespace {

struct IntentWord {
  std::string_view answer;
  std::string_view intent;
};
constexpr std::array<IntentWord, 5> kIntentWords{{
    {"explore", "explore"},
    {"general", "explore"},
    {"modify", "modify"},
    {"debug", "debug"},
    {"refactor", "refactor"},
}};

Reply ask(const LlmWorker& worker, LlmJobKind kind, std::string text,
          std::chrono::steady_clock::duration deadline) {
  return send_and_wait(worker, LlmJob{.kind = kind, .text = std::move(text)}, deadline);
}

}  // namespace

Reply send_and_wait(const LlmWorker& worker, LlmJob job, std::chrono::steady_clock::duration deadline) {
  auto [sender, receiver] = make_reply_channel();
  job.reply = std::move(sender);
  if (!worker.queue.send(std::move(job))) return std::nullopt;
  // The deadline runs from here: waiting for a slot is not the model's time.
  return receiver.wait_for(deadline);
}

std::optional<std::string_view> ask_t4(const LlmWorker& worker, std::string_view task,
                                       std::chrono::steady_clock::duration deadline) {
  const Reply answer = ask(worker, LlmJobKind::AskT4, std::string(task), deadline);
  if (!answer) return std::nullopt;
  for (const auto& word : kIntentWords) {
    if (word.answer == *answer) return word.intent;
  }
  return std::nullopt;
}

Reply extract_constraints(const LlmWorker& worker, std::string text,
                          std::chrono::steady_clock::duration deadline) {
  return ask(worker, LlmJobKind::ExtractConstraints, std::move(text), deadline);
}

Reply ask_t5(const LlmWorker& worker, std::string text, std::chrono::steady_clock::duration deadline) {
  return ask(worker, LlmJobKind::AskT5, std::move(text), deadline);
}

}  // namespace zarn::prose_compress::llm::worker
