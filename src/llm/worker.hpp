#pragma once
// The model worker: a bounded queue of model jobs in front of one back end. Its loop starts each job on a
// thread of its own, and the jobs compete for a few permits, so a slow model never blocks a request and never
// runs more generations at once than configured. Callers hold an `LlmWorker` handle, submit jobs from any
// thread, and take their own deterministic path whenever no answer comes in time.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "llm/llm_backend.hpp"
#include "llm/worker/reply_channel.hpp"

namespace zarn {
template <typename T>
class BoundedQueue;
namespace db {
class GraphDb;
}
}  // namespace zarn

namespace zarn::prose_compress::llm::worker {

inline constexpr size_t kQueueCapacity = 32;

enum class LlmJobKind : uint8_t {
  UpgradeObservation = 0,  // id, text (the content), symbols; no reply
  CompressProse = 1,       // text, symbols; always replies a text
  PreprocessTask = 2,      // text (the task)
  AskT4 = 3,
  ExtractConstraints = 4,
  AskT5 = 5,
  AskT6 = 6,
  AskT7 = 7,  // text (the question), context
  AskT8 = 8,
  AskT9 = 9,
  StopWorker = 10,  // no payload, no reply
};

// One message on the worker's queue: a kind, its payload, and for kinds 1 to 9 where the reply goes.
struct LlmJob {
  LlmJobKind kind = LlmJobKind::StopWorker;
  int64_t observation_id = 0;
  std::string text;
  std::string context;
  std::vector<std::string> symbols;
  ReplySender reply;
};

using JobQueue = BoundedQueue<LlmJob>;

// A sending end of the queue. Copies share one sending side, which closes the queue when the last copy is
// destroyed; the loop then ends once it has taken what was queued.
class JobSender {
public:
  explicit JobSender(std::shared_ptr<JobQueue> queue);

  // Queues the job when a slot is free; otherwise throws "LlmWorker queue full or closed: {}" with "no
  // available capacity" or "channel closed", and the job is dropped.
  void try_send(LlmJob job) const;
  // Waits for a free slot without a time limit; false, and the job dropped, when the queue is closed.
  bool send(LlmJob job) const;

private:
  struct Side;
  std::shared_ptr<Side> side_;
};

// The handle the daemon stores and hands to callers; cheap to copy.
struct LlmWorker {
  std::string model_name;
  JobSender queue;
  bool accelerated = false;
  uint8_t max_concurrent = 1;
};

// The task preprocessor as the worker's kind-2 job runs it: the task, the context values the job chose,
// and the worker's back end and index. None when it has nothing to offer.
struct PreprocessRequest {
  std::string_view task;
  std::chrono::seconds preprocess_timeout;
  size_t min_task_bytes = 0;
  uint32_t max_agentic_turns = 0;
  SharedBackend backend;
  std::shared_ptr<db::GraphDb> graph_db;
};
struct PreprocessAnswer {
  std::string ctx;
  std::string hint;
};
using PreprocessRunner = std::function<std::optional<PreprocessAnswer>(const PreprocessRequest&)>;

struct WorkerSetup {
  SharedBackend backend;
  std::shared_ptr<db::GraphDb> graph_db;      // the repository's index: upgrades write to it
  std::chrono::milliseconds timeout{10'000};  // `timeout_ms`: each generation's limit
  uint8_t max_concurrent = 1;
  bool accelerated = false;
  PreprocessRunner preprocess;  // empty: preprocessing jobs answer nothing
};

// Starts the loop on a thread of its own and returns the first handle. The loop ends after a StopWorker
// job or when the last handle is gone, and its thread once the jobs it started have finished.
LlmWorker spawn_worker(WorkerSetup setup);

// Send-and-wait: queues the job (waiting for a slot, without a limit), then waits up to `deadline` for the
// reply. No answer when the queue is closed, the job ends without replying or the deadline elapses; a job
// still running then finishes and its reply is dropped.
Reply send_and_wait(const LlmWorker& worker, LlmJob job, std::chrono::steady_clock::duration deadline);

// The intent word the model recognises in `task`, one of "explore", "modify", "debug", "refactor"; none
// when it answers nothing or something else, and the caller classifies the task by its keywords instead.
std::optional<std::string_view> ask_t4(const LlmWorker& worker, std::string_view task,
                                       std::chrono::steady_clock::duration deadline);
// The model's FORBID / CREATE / NONE lines for a task's instructions, as it wrote them.
Reply extract_constraints(const LlmWorker& worker, std::string text,
                          std::chrono::steady_clock::duration deadline);
// Search terms the model suggests for a query.
Reply ask_t5(const LlmWorker& worker, std::string text, std::chrono::steady_clock::duration deadline);

}  // namespace zarn::prose_compress::llm::worker
