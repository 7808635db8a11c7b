#include <gtest/gtest.h>

#include "test_runner/test_files.hpp"

namespace zarn::verify {
namespace {

TEST(PathRules, TestFiles) {
  for (const char* path : {"src/Test/Foo.cs", "pkg/__tests__/a.ts", "Button.test.tsx", "api.spec.ts",
                           "store_test.go", "helper_spec.rb", "test_utils.py", "conftest.py",
                           "app/FooTests.swift", "app/Tests.swift", "app/Test/Foo.swift", "a\\tests\\b.ts"}) {
    EXPECT_TRUE(is_test_file_path(path)) << path;
  }
  for (const char* path :
       {"src/testdata/x.go", "contest.py", "mytest.py", "app/Test.swift", "footest.java"}) {
    EXPECT_FALSE(is_test_file_path(path)) << path;
  }
}

TEST(PathRules, ImportsMatchTheChangedFilesStem) {
  EXPECT_TRUE(import_matches_file("./utils/helpers.js", "src/utils/helpers.ts"));
  EXPECT_TRUE(import_matches_file("../helpers", "src/utils/helpers.ts"));
  EXPECT_TRUE(import_matches_file("lib/mod.rs.ts", "src/mod.py"));
  EXPECT_TRUE(import_matches_file("app.models", "app.models.py"));
  EXPECT_FALSE(import_matches_file("helpers/index", "src/utils/helpers.ts"));
  EXPECT_FALSE(import_matches_file("", "a.ts"));
  EXPECT_FALSE(import_matches_file("lib/", "lib.ts"));
}

TEST(PathRules, SkippedFolders) {
  EXPECT_TRUE(is_skipped_dir_name("node_modules"));
  EXPECT_TRUE(is_skipped_dir_name(".cache"));
  EXPECT_FALSE(is_skipped_dir_name("Node_Modules"));
  EXPECT_FALSE(is_skipped_dir_name("tests"));
  EXPECT_FALSE(is_skipped_dir_name(""));
}

}  // namespace
}  // namespace zarn::verify
