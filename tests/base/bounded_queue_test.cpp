#include "base/bounded_queue.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace zarn {
namespace {

using namespace std::chrono_literals;

TEST(BoundedQueue, FullAndEmptyWaitsEndByTimeoutAndKeepTheValue) {
  BoundedQueue<std::unique_ptr<int>> queue(1);
  EXPECT_TRUE(queue.try_push(std::make_unique<int>(1)));
  auto second = std::make_unique<int>(2);
  EXPECT_FALSE(queue.try_push(std::move(second)));
  EXPECT_FALSE(queue.push(std::move(second), {}, 20ms));
  ASSERT_TRUE(second);  // a failed push leaves it with the caller
  EXPECT_EQ(**queue.pop(), 1);
  EXPECT_FALSE(queue.pop({}, 20ms));
  EXPECT_FALSE(queue.try_pop());
}

TEST(BoundedQueue, CloseFailsPushesAndDrainsPops) {
  BoundedQueue<int> queue(4);
  EXPECT_TRUE(queue.push(1));
  EXPECT_TRUE(queue.push(2));
  queue.close();
  EXPECT_FALSE(queue.push(3));
  EXPECT_EQ(queue.pop(), 1);
  EXPECT_EQ(queue.pop(), 2);
  EXPECT_FALSE(queue.pop());  // closed and empty: no wait
}

TEST(BoundedQueue, AStopRequestEndsABlockedWait) {
  BoundedQueue<int> queue(1);
  std::jthread consumer([&](std::stop_token stop) { EXPECT_FALSE(queue.pop(stop)); });
  std::this_thread::sleep_for(10ms);
  consumer.request_stop();
  consumer.join();

  ASSERT_TRUE(queue.push(0));
  std::jthread producer([&](std::stop_token stop) { EXPECT_FALSE(queue.push(1, stop)); });
  std::this_thread::sleep_for(10ms);
  producer.request_stop();
}

TEST(BoundedQueue, CarriesEverythingBetweenThreadsInOrder) {
  BoundedQueue<int> queue(3);
  constexpr int kCount = 10'000;
  std::jthread producer([&] {
    for (int i = 0; i < kCount; ++i) ASSERT_TRUE(queue.push(int(i)));
    queue.close();
  });
  std::vector<int> got;
  while (std::optional<int> v = queue.pop()) got.push_back(*v);
  ASSERT_EQ(got.size(), size_t(kCount));
  for (int i = 0; i < kCount; ++i) ASSERT_EQ(got[i], i);
}

}  // namespace
}  // namespace zarn
