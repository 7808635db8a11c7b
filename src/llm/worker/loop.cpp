#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/bounded_queue.hpp"
#include "base/log.hpp"
#include "llm/worker.hpp"
#include "llm/worker/jobs.hpp"
#include "platform/thread_name.hpp"

namespace zarn::prose_compress::llm::worker {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::prose_compress::llm::worker";
constexpr std::string_view kLoopThreadName = "zarn-llm-worker";

// The jobs a loop has started and that have not finished yet; the loop's thread waits for them at its end.
class RunningJobs {
public:
  template <typename F>
  void start(F&& body) {
    {
      std::lock_guard lock(state_->mutex);
      ++state_->running;
    }
    try {
      std::thread([state = state_, body = std::forward<F>(body)]() mutable {
        body();
        std::lock_guard lock(state->mutex);
        if (--state->running == 0) state->idle.notify_all();
      }).detach();
    } catch (const std::system_error& e) {
      std::lock_guard lock(state_->mutex);
      --state_->running;
      log::warn(kLogTarget, "LlmWorker could not start a job: {}", e.what());
    }
  }

  void wait_idle() {
    std::unique_lock lock(state_->mutex);
    state_->idle.wait(lock, [&] { return state_->running == 0; });
  }

private:
  struct State {
    std::mutex mutex;
    std::condition_variable idle;
    size_t running = 0;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

void run_job(const JobContext& context, LlmJob job) {
  switch (job.kind) {
    case LlmJobKind::UpgradeObservation:
      return run_upgrade_job(context, std::move(job));
    case LlmJobKind::CompressProse:
      return run_compress_job(context, std::move(job));
    case LlmJobKind::PreprocessTask:
      return run_preprocess_job(context, std::move(job));
    case LlmJobKind::StopWorker:
      return;
    default:
      return run_prompt_job(context, std::move(job));
  }
}

// Starts every job as it arrives and never waits for the model itself, so a burst fills no queue.
void run_loop(const std::shared_ptr<JobQueue>& queue, std::shared_ptr<const JobContext> context) {
  platform::set_current_thread_name(kLoopThreadName);
  RunningJobs jobs;
  while (auto job = queue->pop()) {
    if (job->kind == LlmJobKind::StopWorker) break;
    jobs.start([context, job = std::move(*job)]() mutable {
      try {
        run_job(*context, std::move(job));
      } catch (const std::exception& e) {
        log::warn(kLogTarget, "LlmWorker job failed: {}", e.what());
      }
    });
  }
  log::info(kLogTarget, "LlmWorker shutdown");
  queue->close();
  while (queue->try_pop()) {
  }
  context.reset();
  jobs.wait_idle();
}

}  // namespace

LlmWorker spawn_worker(WorkerSetup setup) {
  auto queue = std::make_shared<JobQueue>(kQueueCapacity);
  LlmWorker handle{.model_name = std::string(setup.backend->name()),
                   .queue = JobSender(queue),
                   .accelerated = setup.accelerated,
                   .max_concurrent = setup.max_concurrent};
  auto context = std::make_shared<const JobContext>(
      JobContext{.backend = std::move(setup.backend),
                 .permits = std::make_shared<Permits>(setup.max_concurrent),
                 .graph_db = std::move(setup.graph_db),
                 .job_timeout = std::chrono::duration_cast<std::chrono::nanoseconds>(setup.timeout),
                 .accelerated = setup.accelerated,
                 .preprocess = std::move(setup.preprocess)});
  std::thread([queue, context = std::move(context)]() mutable {
    run_loop(queue, std::move(context));
  }).detach();
  return handle;
}

}  // namespace zarn::prose_compress::llm::worker
