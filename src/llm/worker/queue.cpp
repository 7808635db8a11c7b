#include "base/bounded_queue.hpp"
#include "base/error.hpp"
#include "llm/worker.hpp"

namespace zarn::prose_compress::llm::worker {

// The sending side that every copy of a handle shares; the queue closes with the last copy.
struct JobSender::Side {
  explicit Side(std::shared_ptr<JobQueue> q) : queue(std::move(q)) {}
  Side(const Side&) = delete;
  Side& operator=(const Side&) = delete;
  ~Side() { queue->close(); }
  std::shared_ptr<JobQueue> queue;
};

JobSender::JobSender(std::shared_ptr<JobQueue> queue) : side_(std::make_shared<Side>(std::move(queue))) {}

void JobSender::try_send(LlmJob job) const {
  if (side_->queue->try_push(std::move(job))) return;
  throw Error::format("LlmWorker queue full or closed: {}",
                      side_->queue->closed() ? "channel closed" : "no available capacity");
}

bool JobSender::send(LlmJob job) const {
  return side_->queue->push(std::move(job));
}

}  // namespace zarn::prose_compress::llm::worker
