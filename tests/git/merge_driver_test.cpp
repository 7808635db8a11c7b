#include "git/merge_driver.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "base/error.hpp"
#include "support/log_capture.hpp"
#include "support/sandbox.hpp"
#include "utils/read_file.hpp"

namespace zarn::git::merge_driver {
namespace {

using ::testing::ElementsAre;
using testing::LogCapture;
using testing::TempDir;

std::string manifest_at(std::string_view stamp) {
  return "{\"indexed_at_timestamp\": \"" + std::string(stamp) + "\", \"files\": {}}";
}

TEST(ManifestTimestamp, ReadsTheManifestBesideTheDatabase) {
  struct Case {
    std::optional<std::string> manifest;  // none: no manifest
    int64_t seconds;
    bool warned;
  };
  const Case cases[] = {
      {std::nullopt, 0, false},
      {manifest_at("2024-01-01T12:00:00+02:00"), 1704103200, false},
      {manifest_at("2024-01-01T10:00:00Z"), 1704103200, false},
      {"{\"indexed_at_timestamp\": 1704103200}", 0, true},
      {manifest_at("yesterday"), 0, true},
      {"[]", 0, true},
      {"", 0, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    if (c.manifest) dir.write("manifest.json", *c.manifest);
    LogCapture logs;
    EXPECT_EQ(read_manifest_timestamp(dir.path() / "index.db"), c.seconds) << c.manifest.value_or("(none)");
    EXPECT_EQ(logs.messages(log::Level::warn).size(), c.warned ? 1u : 0u) << c.manifest.value_or("(none)");
  }
  EXPECT_EQ(read_manifest_timestamp(""), 0);
  EXPECT_EQ(read_manifest_timestamp("/"), 0);
}

class MergeDriverTest : public ::testing::Test {
protected:
  // Our side and theirs, each a database file with a manifest built at `*_stamp` (none: no manifest).
  void sides(std::optional<std::string_view> ours_stamp, std::optional<std::string_view> theirs_stamp) {
    for (const TempDir* side : {&ours_, &theirs_}) fs::remove(side->path() / "manifest.json");
    ours_.write("index.db", "ours");
    theirs_.write("index.db", "theirs");
    if (ours_stamp) ours_.write("manifest.json", manifest_at(*ours_stamp));
    if (theirs_stamp) theirs_.write("manifest.json", manifest_at(*theirs_stamp));
  }
  void merge() { run(ours_.path() / "no-base.db", ours_.path() / "index.db", theirs_.path() / "index.db"); }
  std::string ours() const { return utils::read_file(ours_.path() / "index.db"); }
  std::optional<std::string> marker() const {
    const fs::path path = ours_.path() / ".zarn_merge_needed";
    return fs::exists(path) ? std::optional(utils::read_file(path)) : std::nullopt;
  }

  TempDir ours_;
  TempDir theirs_;
};

TEST_F(MergeDriverTest, TheLaterIndexWinsAndATieKeepsOurs) {
  struct Case {
    std::optional<std::string_view> ours_stamp, theirs_stamp;
    std::string_view result;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, "ours"},
      {"2024-01-01T10:00:00Z", "2024-01-01T10:00:01Z", "theirs"},
      {"2024-01-01T10:00:00Z", "2024-01-01T12:00:00+02:00", "ours"},
      {"2024-01-01T10:00:01Z", "2024-01-01T10:00:00Z", "ours"},
      {std::nullopt, "1970-01-01T00:00:01Z", "theirs"},
      // Before the epoch is less than no manifest at all.
      {std::nullopt, "1969-12-31T23:59:59Z", "ours"},
  };
  for (const Case& c : cases) {
    sides(c.ours_stamp, c.theirs_stamp);
    fs::remove(ours_.path() / ".zarn_merge_needed");
    merge();
    EXPECT_EQ(ours(), c.result) << c.ours_stamp.value_or("-") << " " << c.theirs_stamp.value_or("-");
    EXPECT_EQ(marker(), "1");
    EXPECT_EQ(utils::read_file(theirs_.path() / "index.db"), "theirs");
  }
}

TEST_F(MergeDriverTest, LogsEachStepAtInfo) {
  sides(std::nullopt, std::nullopt);
  LogCapture logs;
  merge();
  const std::vector<std::string> info = logs.messages(log::Level::info);
  ASSERT_EQ(info.size(), 8u);
  EXPECT_EQ(info[0], "Running zarn merge driver");
  EXPECT_EQ(info[4], "  ours timestamp:   0");
  EXPECT_EQ(info[6], "Using 'ours' as base (more recent or equal)");
  EXPECT_EQ(info[7], "Merge driver complete — daemon will re-index changed files");
}

TEST_F(MergeDriverTest, AFailedCopyFailsTheMergeAndLeavesNoMarker) {
  sides("2024-01-01T10:00:00Z", "2024-01-01T10:00:01Z");
  fs::remove(ours_.path() / "index.db");
  fs::create_directory(ours_.path() / "index.db");
  try {
    merge();
    FAIL() << "copied over a folder";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "Cannot copy theirs DB to ours");
    EXPECT_EQ(e.causes().size(), 1u);
  }
  EXPECT_EQ(marker(), std::nullopt);
}

}  // namespace
}  // namespace zarn::git::merge_driver
