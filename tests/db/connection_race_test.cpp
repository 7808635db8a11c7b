#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "db/sqlite/connection.hpp"
#include "support/sandbox.hpp"

namespace zarn::db {
namespace {

// Two openers of one new file both switch it to WAL; neither may fail for the other's switch.
TEST(ConnectionOpen, TwoAtOnceOnANewFileBothOpen) {
  zarn::testing::TempDir dir;
  for (int round = 0; round < 200; ++round) {
    const ConnectionOptions options{.path = dir.path() / (std::to_string(round) + ".db")};
    std::mutex mutex;
    std::vector<std::string> failures;
    auto open = [&] {
      try {
        Connection(options).execute("CREATE TABLE IF NOT EXISTS t (x)");
      } catch (const std::exception& error) {
        std::lock_guard lock(mutex);
        failures.emplace_back(error.what());
      }
    };
    std::jthread first(open);
    std::jthread second(open);
    first.join();
    second.join();
    ASSERT_TRUE(failures.empty()) << "round " << round << ": " << failures.front();
  }
}

}  // namespace
}  // namespace zarn::db
