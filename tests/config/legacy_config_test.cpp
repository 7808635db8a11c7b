#include "config/legacy_config.hpp"

#include <gtest/gtest.h>

#include "support/log_capture.hpp"
#include "support/sandbox.hpp"

namespace zarn::config {
namespace {

using testing::LogCapture;
using testing::TempDir;
using Strings = std::vector<std::string>;

TEST(LegacyConfig, ReadsTheIndexTableInEachForm) {
  struct Case {
    const char* file;
    bool readable;  // a record at all
    bool has_index;
    std::optional<uint64_t> size;
    std::optional<Strings> priority;
    std::optional<Strings> exclude;
  };
  const Case cases[] = {
      {"[index]\nmax_file_size_kb = 100\ndepth = 3\n", true, true, 100, std::nullopt, std::nullopt},
      {"index = { max_file_size_kb = 64 }\n", true, true, 64, std::nullopt, std::nullopt},
      {"index = [64, [\"src/\"], [], []]\n", true, true, 64, Strings{"src/"}, Strings{}},
      {"[index]\n", true, true, std::nullopt, std::nullopt, std::nullopt},
      {"max_file_size_kb = 100\n", true, false, std::nullopt, std::nullopt, std::nullopt},
      {"index = 1979-05-27T07:32:00Z\n", true, true, std::nullopt, std::nullopt, std::nullopt},
      {"index = [64]\n", false},
      {"index = \"x\"\n", false},
      {"[index]\nmax_file_size_kb = -1\npriority_paths = [\"src/\"]\n", false},
      {"[index]\npriority_paths = \"src/\"\n", false},
      {"[index]\nexclude_patterns = [1979-05-27]\n", false},
      {"[index\n", false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    dir.write("zarn.toml", c.file);
    std::optional<LegacyZarnToml> legacy = read_legacy_config(dir.path());
    ASSERT_EQ(legacy.has_value(), c.readable) << c.file;
    if (!legacy) continue;
    ASSERT_EQ(legacy->index.has_value(), c.has_index) << c.file;
    if (!legacy->index) continue;
    EXPECT_EQ(legacy->index->max_file_size_kb, c.size) << c.file;
    EXPECT_EQ(legacy->index->priority_paths, c.priority) << c.file;
    EXPECT_EQ(legacy->index->exclude_patterns, c.exclude) << c.file;
  }
  TempDir empty;
  EXPECT_EQ(read_legacy_config(empty.path()).has_value(), false);
}

TEST(LegacyConfig, TakesOnlyKeysTheOwnFileLacksAndWarnsOncePerLoad) {
  LegacyIndexTable table{100, Strings{"src/"}, std::nullopt, Strings{}};
  LogCapture logs;

  ZarnConfig config;
  config.exclude_patterns = {"inherited/**"};
  EXPECT_TRUE(apply_legacy_index(config, table, {"max_file_size_kb"}, "/r/zarn.toml", "/r/.zarn/zarn.toml"));
  EXPECT_EQ(config.max_file_size_kb, 512u);
  EXPECT_EQ(config.priority_paths, Strings{"src/"});
  EXPECT_TRUE(config.exclude_patterns.empty());

  ZarnConfig untouched;
  EXPECT_FALSE(apply_legacy_index(untouched, table,
                                  {"max_file_size_kb", "priority_paths", "exclude_patterns"}, "/r/zarn.toml",
                                  "/r/.zarn/zarn.toml"));
  EXPECT_EQ(
      logs.messages(log::Level::warn),
      Strings{"Read [index] settings from legacy /r/zarn.toml — this location is deprecated; move the keys "
              "(top-level, no [index] table) to /r/.zarn/zarn.toml"});
}

}  // namespace
}  // namespace zarn::config
