// Scheduling of the derived-data refresh, with the time given, and the trailing refresh thread's body.
#include "indexer/derived_refresh.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "db/fixture.hpp"
#include "indexer/trailing_refresh.hpp"
#include "support/env_override.hpp"
#include "support/log_capture.hpp"

namespace zarn::indexer::incremental {
namespace {

using namespace std::chrono_literals;
using Kind = RefreshDecision::Kind;
using testing::EnvOverride;

const fs::path kRoot = "/work/repo";
const time::Instant kStart = time::Instant() + 1000s;

TEST(DerivedRefreshInterval, ComesFromTheSettingOrTenTimesTheLastRun) {
  EXPECT_EQ(derived_refresh_min_interval(std::nullopt, 2s), 30s);
  EXPECT_EQ(derived_refresh_min_interval(std::nullopt, 4s), 40s);
  EXPECT_EQ(derived_refresh_min_interval(std::nullopt, 3050ms), 30500ms);
  EXPECT_EQ(derived_refresh_min_interval("+1500", 100s), 1500ms);
  EXPECT_EQ(derived_refresh_min_interval("0", 100s), 0s);
  for (const char* unusable :
       {"", "+", "++5", "-5", "12ab", "1.5", "99999999999999999999", "18446744073709551615"}) {
    EXPECT_EQ(derived_refresh_min_interval(std::string(unusable), 1s), 30s) << unusable;
  }
  EnvOverride setting(kRefreshIntervalVariable.data(), "250");
  EXPECT_EQ(derived_refresh_min_interval(1s), 250ms);
}

TEST(DerivedRefreshRequest, RunsInlineWhenDueAndCoalescesTheRest) {
  EnvOverride unset(kRefreshIntervalVariable.data(), std::nullopt);
  DerivedRefreshRegistry registry;

  // A root that never ran: inline runs at once; deferred waits the first delay.
  EXPECT_EQ(registry.request(kRoot, true, kStart), (RefreshDecision{Kind::run_now}));
  registry.record_duration(kRoot, 1s);
  EXPECT_EQ(registry.state(kRoot), (DerivedRefreshState{1s, kStart, false, false}));
  EXPECT_EQ(registry.request("/work/other", false, kStart),
            (RefreshDecision{Kind::schedule, kFirstTrailingDelay}));

  // Inside the interval: a thread for the rest of it, then nothing new however often it is asked.
  EXPECT_EQ(registry.request(kRoot, true, kStart + 10s), (RefreshDecision{Kind::schedule, 20s}));
  EXPECT_EQ(registry.request(kRoot, false, kStart + 11s), (RefreshDecision{Kind::skip}));
  EXPECT_EQ(registry.request(kRoot, true, kStart + 12s), (RefreshDecision{Kind::skip}));
  EXPECT_EQ(registry.state(kRoot), (DerivedRefreshState{1s, kStart, true, true}));

  // Due again with inline allowed: it runs and takes the work from the waiting thread, which then ends.
  EXPECT_EQ(registry.request(kRoot, true, kStart + 30s), (RefreshDecision{Kind::run_now}));
  EXPECT_EQ(registry.state(kRoot), (DerivedRefreshState{1s, kStart + 30s, false, true}));
  EXPECT_FALSE(registry.take_pending(kRoot, kStart + 31s));
  EXPECT_EQ(registry.state(kRoot)->scheduled, false);

  // A clock that reads earlier counts as no time passed.
  EXPECT_EQ(registry.request(kRoot, false, kStart), (RefreshDecision{Kind::schedule, 30s}));
}

TEST(DerivedRefreshRequest, ASettingOfZeroRunsEveryInlineRequest) {
  EnvOverride zero(kRefreshIntervalVariable.data(), "0");
  DerivedRefreshRegistry registry;
  EXPECT_EQ(registry.request(kRoot, true, kStart), (RefreshDecision{Kind::run_now}));
  EXPECT_EQ(registry.request(kRoot, true, kStart), (RefreshDecision{Kind::run_now}));
  EXPECT_EQ(registry.request(kRoot, false, kStart), (RefreshDecision{Kind::schedule, kFirstTrailingDelay}));
}

TEST(DerivedRefreshRequest, ATrailingRunGoesOnWhileRequestsKeepComing) {
  EnvOverride unset(kRefreshIntervalVariable.data(), std::nullopt);
  DerivedRefreshRegistry registry;
  registry.request(kRoot, false, kStart);
  EXPECT_TRUE(registry.take_pending(kRoot, kStart + 2s));
  registry.request(kRoot, false, kStart + 3s);  // during the run
  EXPECT_EQ(registry.finish_trailing_run(kRoot, 5s), 50s);
  EXPECT_TRUE(registry.take_pending(kRoot, kStart + 60s));
  EXPECT_EQ(registry.finish_trailing_run(kRoot, 1s), std::nullopt);
  EXPECT_EQ(registry.state(kRoot), (DerivedRefreshState{1s, kStart + 60s, false, false}));
}

// A trailing thread's body run on the test's thread, without delay, on a real index.
class TrailingRefreshTest : public db::testing::IndexTest {
protected:
  void SetUp() override {
    db::testing::add_nodes(db, {db::testing::make_node("n1", "alpha", "x")});
    target.root = dir.path();
    target.db = std::shared_ptr<const db::GraphDb>(&db, [](const db::GraphDb*) {});
    target.lock = [this](const fs::path& root, std::string_view role,
                         std::stop_token) -> std::shared_ptr<void> {
      locks.push_back(root.string() + " " + std::string(role));
      if (refuse_lock) throw Error("Cannot acquire index lock");
      return std::make_shared<int>(0);
    };
  }
  int64_t embeddings() { return db::testing::count(db, "SELECT COUNT(*) FROM node_embeddings"); }

  EnvOverride unset{kRefreshIntervalVariable.data(), std::nullopt};
  DerivedRefreshRegistry registry;
  RefreshTarget target;
  std::vector<std::string> locks;
  bool refuse_lock = false;
};

TEST_F(TrailingRefreshTest, TakesThePendingWorkUnderTheLockAndEnds) {
  registry.request(target.root, false, time::SteadyClock::now());
  run_trailing_refresh({}, registry, target, 0s);
  EXPECT_EQ(locks, std::vector<std::string>{dir.path().string() + " derived refresh"});
  EXPECT_EQ(embeddings(), 1);
  EXPECT_EQ(registry.state(target.root)->pending, false);
  EXPECT_EQ(registry.state(target.root)->scheduled, false);
}

TEST_F(TrailingRefreshTest, EndsWithoutTheLockWhenAnInlineRunTookTheWork) {
  registry.request(target.root, false, kStart);
  registry.request(target.root, true, kStart + 2s);  // due: runs inline on the caller's side
  run_trailing_refresh({}, registry, target, 0s);
  EXPECT_TRUE(locks.empty());
  EXPECT_EQ(registry.state(target.root)->scheduled, false);
}

TEST_F(TrailingRefreshTest, ALockThatCannotBeTakenCountsAsARun) {
  refuse_lock = true;
  registry.request(target.root, false, time::SteadyClock::now());
  zarn::testing::LogCapture logs;
  run_trailing_refresh({}, registry, target, 0s);
  EXPECT_EQ(logs.messages(log::Level::warn),
            std::vector<std::string>{
                "Trailing derived-data refresh failed (non-fatal): Cannot acquire index lock"});
  EXPECT_EQ(embeddings(), 0);
  EXPECT_EQ(registry.state(target.root)->scheduled, false);
}

TEST_F(TrailingRefreshTest, InlineRequestsRunAtOnceAndDeferredOnesStopWithTheRegistry) {
  refresh_derived_data(registry, target, true);
  EXPECT_EQ(embeddings(), 1);
  EXPECT_TRUE(locks.empty());  // under the caller's lock

  // Deferred: a thread that sleeps its interval; the registry going stops it at once, before it runs.
  auto other = std::make_unique<DerivedRefreshRegistry>();
  refresh_derived_data(*other, target, false);
  EXPECT_EQ(other->state(target.root)->scheduled, true);
  const auto before = time::SteadyClock::now();
  other.reset();
  EXPECT_LT(time::SteadyClock::now() - before, kFirstTrailingDelay);
  EXPECT_TRUE(locks.empty());
}

}  // namespace
}  // namespace zarn::indexer::incremental
