#include "indexer/coverage.hpp"

#include <gtest/gtest.h>

#include "base/json.hpp"
#include "db/graph_db/bookkeeping.hpp"
#include "platform/fs.hpp"
#include "support/sandbox.hpp"

namespace zarn::indexer::incremental {
namespace {

using testing::TempDir;

// An index beside the report, in a folder of its own.
struct Index {
  TempDir dir;
  db::GraphDb db = db::GraphDb::open(dir.path() / "index.db");
};

TEST(CoverageReportTest, ListsTheLargestHundredAndCountsThemAll) {
  TempDir dir;
  WorkspaceWalk walk;
  walk.max_file_size_kb = 64;
  for (int i = 0; i < 150; ++i) {
    walk.skipped.push_back(
        {fmt::format("f{:03}.js", i), i % 3 == 0 ? "minified" : "oversized", uint64_t(i % 50)});
  }
  walk.skipped.push_back({"odd.js", "strange", 1});
  walk.unparsed_counts["vb"] = 2;
  walk.unparsed_samples["vb"] = {"a.vb", "b.vb"};
  write_coverage_report(dir.path(), walk, Index().db);

  const std::string text = *platform::read_file(dir.path() / ".zarn" / "coverage.json");
  EXPECT_FALSE(text.ends_with('\n'));
  EXPECT_TRUE(text.starts_with(
      "{\n  \"max_file_size_kb\": 64,\n  \"partly_parsed\": 0,\n  \"partly_parsed_files\": [],\n"
      "  \"skipped_files\": [\n    {\n      \"path\": "));
  const Json report = json::parse(text);
  ASSERT_EQ(report["skipped_files"].size(), 100u);
  // Largest first, equal sizes by path.
  EXPECT_EQ(report["skipped_files"][0],
            (Json{{"path", "f049.js"}, {"reason", "oversized"}, {"size_kb", 49}}));
  EXPECT_EQ(report["skipped_files"][1]["path"], "f099.js");
  EXPECT_EQ(report["skipped_oversized"], 100);
  EXPECT_EQ(report["skipped_minified"], 51);  // "strange" counts as minified
  EXPECT_EQ(report["unparsed_file_paths"]["vb"], (Json{"a.vb", "b.vb"}));

  const CoverageSummary summary = *read_coverage(dir.path());
  const auto listed_oversized = std::count_if(report["skipped_files"].begin(), report["skipped_files"].end(),
                                              [](const Json& file) { return file["reason"] == "oversized"; });
  EXPECT_EQ(summary.oversized.size(), size_t(listed_oversized));
  EXPECT_EQ(summary.oversized[0], "f049.js (49 KB)");
  EXPECT_EQ(summary.skipped_oversized, 100u);
  EXPECT_EQ(summary.max_file_size_kb, 64u);
}

TEST(CoverageReportTest, AnEmptyWalkStillRecordsTheCap) {
  TempDir dir;
  write_coverage_report(dir.path(), WorkspaceWalk{}, Index().db);
  EXPECT_EQ(json::parse(*platform::read_file(dir.path() / ".zarn" / "coverage.json")),
            (Json{{"max_file_size_kb", 512},
                  {"partly_parsed", 0},
                  {"partly_parsed_files", Json::array()},
                  {"skipped_files", Json::array()},
                  {"skipped_minified", 0},
                  {"skipped_oversized", 0},
                  {"unparsed_code_files", Json::object()},
                  {"unparsed_file_paths", Json::object()}}));
}

TEST(CoverageReportTest, NamesThePartlyParsedFilesByPath) {
  TempDir dir;
  Index index;
  db::upsert_file_cache(index.db, "b.ts", "h", 1, 7);
  db::upsert_file_cache(index.db, "a.rs", "h", 1, 3);
  db::upsert_file_cache(index.db, "clean.go", "h", 1);
  write_coverage_report(dir.path(), WorkspaceWalk{}, index.db);
  const Json report = json::parse(*platform::read_file(dir.path() / ".zarn" / "coverage.json"));
  EXPECT_EQ(report["partly_parsed"], 2);
  EXPECT_EQ(report["partly_parsed_files"][0], (Json{{"path", "a.rs"}, {"first_error_line", 3}}));
  const CoverageSummary summary = *read_coverage(dir.path());
  EXPECT_EQ(summary.partly_parsed, (std::vector<std::string>{"a.rs (line 3)", "b.ts (line 7)"}));
  EXPECT_EQ(summary.partly_parsed_total, 2u);
}

TEST(CoverageReportTest, ReadsWhatIsThereWithoutRecounting) {
  TempDir dir;
  EXPECT_FALSE(read_coverage(dir.path()));
  dir.write(".zarn/coverage.json", R"({"max_file_size_kb": 8, "skipped_oversized": 7, "skipped_minified": -1,
    "skipped_files": [{"path": "a", "reason": "oversized", "size_kb": 9}, {"path": "b", "reason": "minified"},
                      {"path": 3, "reason": "oversized"}, {"path": "c", "reason": "oversized"}]})");
  const CoverageSummary summary = *read_coverage(dir.path());
  EXPECT_EQ(summary.oversized, (std::vector<std::string>{"a (9 KB)", "c (0 KB)"}));
  EXPECT_EQ(summary.skipped_oversized, 7u);
  EXPECT_EQ(summary.skipped_minified, 0u);

  dir.write(".zarn/coverage.json", "[1, 2]");
  EXPECT_EQ(read_coverage(dir.path())->oversized.size(), 0u);
  dir.write(".zarn/coverage.json", R"({"max_file_size_kb": )");
  EXPECT_FALSE(read_coverage(dir.path()));
  // A cloned repository may carry a link to a device in its place: reading it would never end.
  fs::remove(dir.path() / ".zarn/coverage.json");
  fs::create_symlink("/dev/zero", dir.path() / ".zarn/coverage.json");
  EXPECT_FALSE(read_coverage(dir.path()));
}

TEST(CoverageReportTest, AFolderThatCannotBeMadeLeavesNothingAndNoError) {
  TempDir dir;
  dir.write(".zarn", "a file where the folder should be");
  EXPECT_NO_THROW(write_coverage_report(dir.path(), WorkspaceWalk{}, Index().db));
}

}  // namespace
}  // namespace zarn::indexer::incremental
