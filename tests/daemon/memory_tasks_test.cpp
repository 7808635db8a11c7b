// The daemon's memory passes: each reports its own failure in the daemon's log and returns, so that its
// thread carries on with the next tick.
#include "daemon/memory_tasks.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "memory/fixture.hpp"
#include "support/log_capture.hpp"

namespace zarn::daemon {
namespace {

constexpr int64_t kNow = 1'700'000'000;

class MemoryTasksTest : public memory::testing::MemoryRowsTest {
protected:
  zarn::testing::LogCapture logs;

  std::vector<std::string> warnings() const {
    std::vector<std::string> found;
    for (const auto& record : logs.records()) {
      if (record.level == log::Level::warn && record.target == "zarn_core_lib::daemon") {
        found.push_back(record.message.substr(0, record.message.find(':')));
      }
    }
    return found;
  }
};

TEST_F(MemoryTasksTest, EachPassLogsItsFailureAndReturns) {
  exec("DROP TABLE ast_diffs");
  session("s1", kNow);
  anti_pattern_pass(db, kNow);  // reads the dead ends
  exec("INSERT INTO file_changes (file_path, change_type, detected_at) VALUES ('a.py', 'modified', 1)");
  correlation_pass(db, kNow);  // reads the change's differences
  for (const char* path : {"src/a/1.rs", "src/a/2.rs", "src/a/3.rs"}) {
    observe({.type = "auto",
             .content = "x",
             .created_at = kNow,
             .source = "auto_diff",
             .category = "testing",
             .file_paths = fmt::format("[\"{}\"]", path)});
  }
  exec("DROP TABLE project_rules");
  pattern_detection_pass(db, kNow);  // detection fails, and promotion still runs
  exec("ALTER TABLE sessions RENAME COLUMN status TO state");
  memory_retention_pass(db, kNow);

  EXPECT_EQ(warnings(), (std::vector<std::string>{"Anti-pattern detection error", "Correlator error",
                                                  "Pattern detection error", "Rule promotion error",
                                                  "Session memory cleanup failed"}));
}

TEST_F(MemoryTasksTest, WithoutAnActiveSessionNoAntiPatternsAreLookedFor) {
  exec("DROP TABLE ast_diffs");
  anti_pattern_pass(db, kNow);
  EXPECT_TRUE(logs.records().empty());
}

}  // namespace
}  // namespace zarn::daemon
