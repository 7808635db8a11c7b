#include "llm/worker.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>

#include "base/bounded_queue.hpp"
#include "base/error.hpp"
#include "db/graph_db/graph_db.hpp"
#include "llm/scripted_backend.hpp"
#include "llm/worker/permits.hpp"
#include "support/sandbox.hpp"

namespace zarn::prose_compress::llm::worker {
namespace {

using namespace std::chrono_literals;
using testing::ScriptedBackend;

constexpr auto kDeadline = 5s;

LlmWorker start(std::shared_ptr<LlmBackend> backend, uint8_t max_concurrent = 1) {
  return spawn_worker({.backend = std::move(backend), .graph_db = nullptr, .max_concurrent = max_concurrent});
}

std::string send_error(const JobSender& sender) {
  try {
    sender.try_send(LlmJob{.kind = LlmJobKind::AskT6, .text = "x"});
  } catch (const Error& e) {
    return e.message();
  }
  return "";
}

void wait_until_released(const std::shared_ptr<ScriptedBackend>& backend) {
  const auto until = std::chrono::steady_clock::now() + kDeadline;
  while (backend.use_count() > 1 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(5ms);
  ASSERT_EQ(backend.use_count(), 1);
}

// Blocks every generation until released, so a test can hold the one permit.
struct Gate {
  std::promise<void> opened;
  std::shared_future<void> open = opened.get_future().share();
  std::atomic<int> entered = 0;
};

TEST(WorkerQueue, FailsAtOnceWhenFullAndWhenClosed) {
  auto queue = std::make_shared<JobQueue>(kQueueCapacity);
  JobSender sender(queue);
  for (size_t i = 0; i < kQueueCapacity; ++i) sender.try_send(LlmJob{.kind = LlmJobKind::AskT6});
  EXPECT_EQ(send_error(sender), "LlmWorker queue full or closed: no available capacity");
  queue->close();
  EXPECT_EQ(send_error(sender), "LlmWorker queue full or closed: channel closed");
}

TEST(WorkerQueue, TheLastHandleClosesTheQueue) {
  auto queue = std::make_shared<JobQueue>(kQueueCapacity);
  {
    JobSender sender(queue);
    JobSender copy = sender;
  }
  EXPECT_TRUE(queue->closed());
}

TEST(Worker, PromptJobsSendTheirTemplateAndReduceTheAnswer) {
  struct Case {
    std::string answer;
    std::optional<std::string_view> intent;
  };
  const Case cases[] = {
      {" Debug.\n", "debug"},
      {"General", "explore"},
      {"Modify, then test", std::nullopt},  // "modify," is no intent word
      {"```\n```", std::nullopt},
  };
  for (const Case& c : cases) {
    auto backend = ScriptedBackend::answering(c.answer);
    EXPECT_EQ(ask_t4(start(backend), "fix it", kDeadline), c.intent) << c.answer;
    ASSERT_EQ(backend->calls().size(), 1U);
    const auto call = backend->calls().front();
    EXPECT_EQ(call.prompt, "T4: fix it\nA:");
    EXPECT_EQ(call.options.max_tokens, 8U);
    EXPECT_EQ(call.options.stop, (std::vector<std::string>{"\n\n", "<end_of_turn>"}));
    EXPECT_FLOAT_EQ(call.options.temperature, 0.1F);
    EXPECT_FLOAT_EQ(call.options.top_p, 0.9F);
    EXPECT_EQ(call.options.timeout, 10s);
  }

  auto backend = ScriptedBackend::answering("parser config...");
  EXPECT_EQ(ask_t5(start(backend), "q", kDeadline), "parser config");
  EXPECT_EQ(ask_t5(start(ScriptedBackend::failing("down")), "q", kDeadline), std::nullopt);
}

TEST(Worker, ABusyModelMakesInteractiveJobsGiveUpAfterTheirPermitWait) {
  auto gate = std::make_shared<Gate>();
  auto backend = std::make_shared<ScriptedBackend>([gate](std::string_view prompt) {
    if (prompt.starts_with("T6")) {
      ++gate->entered;
      gate->open.wait();
    }
    return std::string("answer");
  });
  const LlmWorker worker = start(backend, 0);  // zero still means one permit
  auto slow = std::async(std::launch::async, [&] {
    return send_and_wait(worker, LlmJob{.kind = LlmJobKind::AskT6, .text = "long"}, kDeadline);
  });
  while (gate->entered == 0) std::this_thread::sleep_for(5ms);

  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(ask_t5(worker, "q", 2s), std::nullopt);
  const auto waited = std::chrono::steady_clock::now() - began;
  EXPECT_GE(waited, 450ms);
  EXPECT_LT(waited, 1500ms);

  gate->opened.set_value();
  EXPECT_EQ(slow.get(), "answer");
  EXPECT_EQ(ask_t5(worker, "q", kDeadline), "answer");  // the permit came back
}

TEST(Worker, ACallerThatGivesUpLeavesTheJobRunning) {
  auto gate = std::make_shared<Gate>();
  auto backend = std::make_shared<ScriptedBackend>([gate](std::string_view prompt) {
    if (prompt.starts_with("T8")) gate->open.wait();
    return std::string("late");
  });
  const LlmWorker worker = start(backend);
  EXPECT_EQ(send_and_wait(worker, LlmJob{.kind = LlmJobKind::AskT8, .text = "x"}, 50ms), std::nullopt);
  gate->opened.set_value();
  EXPECT_EQ(ask_t5(worker, "q", kDeadline), "late");
  EXPECT_EQ(backend->calls().size(), 2U);
}

TEST(Worker, AfterStopWorkerNothingIsAccepted) {
  const LlmWorker worker = start(ScriptedBackend::answering("x"));
  worker.queue.try_send(LlmJob{.kind = LlmJobKind::StopWorker});
  const auto until = std::chrono::steady_clock::now() + kDeadline;
  while (send_error(worker.queue).empty() && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_EQ(send_error(worker.queue), "LlmWorker queue full or closed: channel closed");
  const auto began = std::chrono::steady_clock::now();
  EXPECT_EQ(ask_t5(worker, "q", kDeadline), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - began, 1s);
}

TEST(Worker, CompressionJobsReplyTheCheckedText) {
  auto backend = ScriptedBackend::answering("See https://example.com/a");
  const Reply reply = send_and_wait(
      start(backend),
      LlmJob{.kind = LlmJobKind::CompressProse, .text = "See https://example.com/a please.\n"}, kDeadline);
  EXPECT_EQ(reply, "See https://example.com/a");
}

TEST(Worker, UpgradesRewriteAnObservationOnlyWithAShorterText) {
  testing::TempDir dir;
  auto db = std::make_shared<db::GraphDb>(db::GraphDb::connect(dir.path() / "index.db"));
  db->connection()->execute(
      "INSERT INTO sessions (id, started_at, last_active_at) VALUES ('s', 0, 0);"
      "INSERT INTO observations (id, session_id, type, content, created_at) VALUES"
      " (1, 's', 'note', 'See https://example.com/a please.', 0),"
      " (2, 's', 'note', 'parse_config', 0);");
  auto backend = ScriptedBackend::answering("See https://example.com/a");
  {
    const LlmWorker worker = spawn_worker({.backend = backend, .graph_db = db});
    worker.queue.try_send(LlmJob{.kind = LlmJobKind::UpgradeObservation,
                                 .observation_id = 1,
                                 .text = "See https://example.com/a please."});
    worker.queue.try_send(
        LlmJob{.kind = LlmJobKind::UpgradeObservation, .observation_id = 2, .text = "parse_config"});
  }
  // The worker lets go of the back end once the loop and every job it started have ended.
  wait_until_released(backend);

  auto content = [&](int64_t id) {
    return db->connection()
        ->prepare("SELECT content FROM observations WHERE id = ?")
        .bind_all(id)
        .scalar_text();
  };
  EXPECT_EQ(content(1), "See https://example.com/a");
  EXPECT_EQ(content(2), "parse_config");
}

TEST(Worker, PreprocessingRepliesCtxThenHint) {
  std::vector<PreprocessRequest> seen;
  std::vector<std::string> tasks;  // the request's view of the task ends with its job
  std::mutex mutex;
  const auto answering = [&](PreprocessAnswer answer) {
    return [&, answer](const PreprocessRequest& request) -> std::optional<PreprocessAnswer> {
      std::lock_guard lock(mutex);
      seen.push_back(request);
      tasks.emplace_back(request.task);
      return answer;
    };
  };
  auto backend = ScriptedBackend::answering("x");
  const LlmJob task{.kind = LlmJobKind::PreprocessTask, .text = "fix the loader"};
  auto run = [&](PreprocessAnswer answer, bool accelerated) {
    const LlmWorker worker =
        spawn_worker({.backend = backend, .accelerated = accelerated, .preprocess = answering(answer)});
    return send_and_wait(worker, LlmJob{.kind = task.kind, .text = task.text}, kDeadline);
  };
  EXPECT_EQ(run({"ctx: a", ""}, true), "ctx: a");
  EXPECT_EQ(run({"ctx: a", "hint: b"}, false), "ctx: a\nhint: b");
  ASSERT_EQ(seen.size(), 2U);
  EXPECT_EQ(seen[0].preprocess_timeout, 30s);
  EXPECT_EQ(seen[0].max_agentic_turns, 5U);
  EXPECT_EQ(seen[1].preprocess_timeout, 45s);
  EXPECT_EQ(seen[1].max_agentic_turns, 3U);
  EXPECT_EQ(tasks[1], "fix the loader");
}

TEST(Permits, ServeWaitersInArrivalOrder) {
  Permits permits(1);
  auto held = permits.acquire(std::nullopt);
  std::vector<int> order;
  std::mutex mutex;
  std::vector<std::jthread> waiters;
  for (int i = 0; i < 3; ++i) {
    waiters.emplace_back([&, i] {
      auto permit = permits.acquire(std::nullopt);
      std::lock_guard lock(mutex);
      order.push_back(i);
    });
    std::this_thread::sleep_for(50ms);  // each waiter queued before the next starts
  }
  EXPECT_EQ(permits.acquire(10ms), std::nullopt);
  held.reset();
  waiters.clear();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

}  // namespace
}  // namespace zarn::prose_compress::llm::worker
