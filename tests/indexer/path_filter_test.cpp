#include "indexer/path_filter.hpp"

#include <gtest/gtest.h>

#include "support/log_capture.hpp"

namespace zarn::indexer::incremental {
namespace {

using testing::LogCapture;

const fs::path kRoot = "/repo";

std::vector<fs::path> under_root(std::initializer_list<const char*> relative) {
  std::vector<fs::path> paths;
  for (const char* path : relative) paths.push_back(kRoot / path);
  return paths;
}

TEST(FilterIndexableFiles, PassesEverythingWithoutRules) {
  const std::vector<fs::path> paths = under_root({".env", "dist/a.js", "../elsewhere/x.py"});
  EXPECT_EQ(filter_indexable_files({.root = kRoot}, paths), paths);
}

TEST(FilterIndexableFiles, DropsExcludedPathsPatternsAndSecretsInOrder) {
  PathRules rules{.root = kRoot,
                  .excluded_paths = {kRoot / "packages/other"},
                  .exclude_globs = config::exclude_pattern_globset({"dist/**"}),
                  .security_filter = config::secret_path_globs(true)};
  LogCapture logs;
  const std::vector<fs::path> kept = filter_indexable_files(
      rules,
      under_root({"dist/app.js", "packages/web/dist/app.js", "distribution/app.js", "packages/other/src/a.ts",
                  "packages/other2/b.ts", ".env.production", ".env.example", "src/main.py"}));
  EXPECT_EQ(kept, under_root({"distribution/app.js", "packages/other2/b.ts", ".env.example", "src/main.py"}));
  const auto debug = logs.messages(log::Level::debug);
  EXPECT_NE(std::find(debug.begin(), debug.end(), "SecurityFilter excluded: .env.production"), debug.end());
  EXPECT_NE(std::find(debug.begin(), debug.end(), "exclude_patterns excluded: dist/app.js"), debug.end());
}

TEST(IsExcludedByPatterns, MatchesTheRootRelativePath) {
  PathRules rules{.root = kRoot, .exclude_globs = config::exclude_pattern_globset({"src/gen/**"})};
  EXPECT_TRUE(is_excluded_by_patterns(rules, kRoot / "src/gen/a.ts"));
  EXPECT_TRUE(is_excluded_by_patterns(rules, "src/gen/a.ts"));  // outside the root: matched whole
  EXPECT_FALSE(is_excluded_by_patterns(rules, kRoot / "src/a.ts"));
  EXPECT_FALSE(is_excluded_by_patterns({.root = kRoot}, kRoot / "src/gen/a.ts"));
}

}  // namespace
}  // namespace zarn::indexer::incremental
