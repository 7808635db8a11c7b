#include "test_runner/test_files.hpp"

#include <gtest/gtest.h>

#include "support/git_repo.hpp"
#include "support/sandbox.hpp"

namespace zarn::verify {
namespace {

TEST(TestFilePath, FoldersNamesStemsAndClassStyleNames) {
  struct Case {
    const char* path;
    bool test;
  };
  constexpr Case kCases[] = {
      {"src/Test/Foo.cs", true},    {"src/testdata/x.go", false}, {"pkg/__tests__/a.ts", true},
      {"a\\tests\\b.py", true},     {"Button.test.tsx", true},    {"api.spec.ts", true},
      {"store_test.go", true},      {"helper_spec.rb", true},     {"test_utils.py", true},
      {"conftest.py", true},        {"contest.py", false},        {"mytest.py", false},
      {"app/FooTests.swift", true}, {"app/Tests.swift", true},    {"app/Test.swift", false},
      {"app/Test/Foo.swift", true}, {"FooTest.java", true},       {"footest.java", false},
      {"src/main.rs", false},       {"store_test.d.ts", true},    {"", false},
  };
  for (const Case& c : kCases) EXPECT_EQ(is_test_file_path(c.path), c.test) << c.path;
}

TEST(TestMarkers, ChosenByTheEndingOfThePath) {
  struct Case {
    const char* text;
    const char* path;
    bool markers;
  };
  constexpr Case kCases[] = {
      {"func TestParse(t *testing.T) {}", "a.go", true},
      {"func TestParse(t *testing.T) {}", "x.ts", false},
      {"func TestParse(t *testing.T) {}", "pogo", false},
      {"it('x')", "a_spec.rb", false},
      {"it 'x' do", "a_spec.rb", true},
      {"describe('x', () => {})", "a.test.ts", true},
      {"describe('x', () => {})", "a.py", false},
      {"class TestParser:", "t.PY", true},
      {"#[tokio::test]", "tests/a.rs", true},
      {"@Test void f()", "FooTest.kts", true},
      {"/** @test */", "FooTest.php", true},
      {"test(", "ab", true},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(has_test_markers(c.text, c.path), c.markers) << c.text << " " << c.path;
}

TEST(TestMarkers, ReadsOnlyUtf8FilesBelowTheRoot) {
  testing::TempDir root;
  root.write("t/a_test.go", "func TestA(t *testing.T) {}");
  root.write("t/b_test.go", "func TestB(t *testing.T) {} \xff");
  root.write("t/helper_test.go", "func helper() {}");
  EXPECT_TRUE(read_file_under_root(root.path(), "t/a_test.go"));
  EXPECT_FALSE(read_file_under_root(root.path(), "t/b_test.go"));
  EXPECT_FALSE(read_file_under_root(root.path(), "t/helper_test.go"));
  EXPECT_FALSE(read_file_under_root(root.path(), "t/missing_test.go"));
  EXPECT_FALSE(read_file_under_root(root.path(), "t"));
}

TEST(ImportMatch, LastComponentLessScriptEndingsAgainstTheStem) {
  struct Case {
    const char* specifier;
    const char* file;
    bool matches;
  };
  constexpr Case kCases[] = {
      {"./utils/helpers.js", "src/utils/helpers.ts", true},
      {"../helpers", "src/utils/helpers.ts", true},
      {"helpers/index", "src/utils/helpers.ts", false},
      {"app.models", "app/models.py", false},
      {"app.models", "app.models.py", true},
      {"lib/mod.rs.ts", "src/mod.py", true},
      {"a.ts.js", "a.ts.py", true},
      {"a.ts.js", "b/a.go", false},  // "a.ts" against "a"
      {"", "x.ts", false},
      {"lib/", "lib.ts", false},
      {"..\\win\\path", "path.cs", true},
      {".env", "config/.env", true},
      {"Helpers", "helpers.ts", false},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(import_matches_file(c.specifier, c.file), c.matches) << c.specifier << " " << c.file;
  }
}

TEST(SkippedFolders, BuildNamedFoldersOnlyWhenGitTracksNothingInThem) {
  testing::GitRepo repo;
  repo.write("go/build/build.go", "package build\n");
  repo.write("node_modules/m/index.js", "x\n");
  repo.commit("first");
  const utils::BuildFolders build(repo.path());
  EXPECT_FALSE(is_skipped_folder("build", "go/build", build));
  EXPECT_TRUE(is_skipped_folder("build", "build", build));
  EXPECT_TRUE(is_skipped_folder("target", "go/build/target", build));
  EXPECT_TRUE(is_skipped_folder("node_modules", "node_modules", build));
  EXPECT_FALSE(is_skipped_folder("src", "src", build));
}

TEST(SkippedFolders, DotFoldersAndToolFoldersExactly) {
  for (const char* name : {"node_modules", ".cache", ".git", "vendor", "__pycache__", "DerivedData", "Pods"})
    EXPECT_TRUE(is_skipped_dir_name(name)) << name;
  for (const char* name : {"Node_Modules", "tests", "Build", "pods", "", "src", "build", "target"})
    EXPECT_FALSE(is_skipped_dir_name(name)) << name;
}

}  // namespace
}  // namespace zarn::verify
