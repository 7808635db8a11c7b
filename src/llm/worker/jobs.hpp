#pragma once
// What each kind of model job does once the worker's loop has started it on a thread of its own: wait for a
// permit, ask the back end, reduce the answer and reply. Called on job threads only.

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "llm/worker.hpp"
#include "llm/worker/permits.hpp"

namespace zarn::prose_compress::llm::worker {

// What the loop shares with every job it starts.
struct JobContext {
  SharedBackend backend;
  SharedPermits permits;
  std::shared_ptr<db::GraphDb> graph_db;
  std::chrono::nanoseconds job_timeout;
  bool accelerated = false;
  PreprocessRunner preprocess;
};

// One short generation under a permit: none when no permit comes within half a second, the back end
// fails, or the answer is blank once its code fence is stripped.
std::optional<std::string> quick_generate(const JobContext& context, const std::string& prompt,
                                          uint64_t max_tokens);

void run_upgrade_job(const JobContext& context, LlmJob job);
void run_compress_job(const JobContext& context, LlmJob job);
void run_preprocess_job(const JobContext& context, LlmJob job);
void run_prompt_job(const JobContext& context, LlmJob job);

}  // namespace zarn::prose_compress::llm::worker
