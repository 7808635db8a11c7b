#include "indexer/hints.hpp"

#include <gtest/gtest.h>

#include "support/log_capture.hpp"
#include "support/sandbox.hpp"

namespace zarn::indexer::hints {
namespace {

using testing::LogCapture;
using testing::TempDir;
using Aliases = std::map<std::string, std::vector<std::string>>;
using Packages = std::map<std::string, std::string>;

std::vector<std::string> debug_lines(const LogCapture& logs) {
  return logs.messages(log::Level::debug);
}

TEST(ProjectHints, RootWithoutSourcesGivesNothingAndSaysNothing) {
  TempDir root;
  LogCapture logs;
  EXPECT_EQ(load_project_hints(root.path()), ProjectHints{});
  EXPECT_TRUE(logs.records().empty());
}

TEST(ProjectHints, TsconfigCommentsGoAndStringsStay) {
  TempDir root;
  root.write("tsconfig.json",
             "{ // editor settings\n"
             "  \"compilerOptions\": {\n"
             "    /* where the code is */ \"baseUrl\": \"./src/\",\n"
             "    \"paths\": {\n"
             "      \"~/*\": [\"./*\"],\n"
             "      \"//net\": [\"http://x/*\", 7, \"ü/*\"],\n"
             "      \"none\": [1], \"odd\": \"x\"\n"
             "    }\n"
             "  }\n"
             "} // end");
  EXPECT_EQ(load_project_hints(root.path()).path_aliases,
            (Aliases{{"~/*", {"./src/*"}}, {"//net", {"./src/http://x/*", "./src/ü/*"}}}));
}

TEST(ProjectHints, AliasFilesAddUpInOrderAndABrokenOneIsPassedOver) {
  TempDir root;
  root.write("tsconfig.json", R"({"compilerOptions": {"paths": {"@a/*": ["./lib/*"]}}})");
  root.write("jsconfig.json", R"({"compilerOptions": {"paths": {"@b": ["b"]},}})");
  root.write("tsconfig.base.json",
             R"({"compilerOptions": {"baseUrl": "base", "paths": {"@a/*": ["a/*"], "@c": ["c"]}}})");
  LogCapture logs;
  EXPECT_EQ(load_project_hints(root.path()).path_aliases,
            (Aliases{{"@a/*", {"lib/*", "base/a/*"}}, {"@c", {"base/c"}}}));
  const auto lines = debug_lines(logs);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(
      lines[0].starts_with("hints: failed to read " + (root.path() / "jsconfig.json").string() + ": "))
      << lines[0];
}

TEST(ProjectHints, PackagesFromEachManifestWithTheirPrecedence) {
  TempDir root;
  root.write("package.json", R"({"workspaces": {"packages": ["packages/*", "apps//*", "tools/cli", 3]}})");
  root.write("pyproject.toml",
             "[tool.poetry]\npackages = [{include = \"mypkg\", from = \"src\"}, {include = \"cli\"}, \"x\"]\n"
             "[tool.hatch.build.targets.wheel]\npackages = [\"src/mypkg\", \"src/other/\"]\n");
  root.write("Cargo.toml", "[workspace]\nmembers = [\"crates/core\", \"tools/cli\", \"..\"]\n");
  EXPECT_EQ(load_project_hints(root.path()).project_packages, (Packages{{"packages", "packages/*"},
                                                                        {"apps", "apps//*"},
                                                                        {"tools/cli", "tools/cli"},
                                                                        {"mypkg", "src/mypkg"},
                                                                        {"cli", "cli"},
                                                                        {"other", "src/other/"},
                                                                        {"core", "crates/core"},
                                                                        {"..", ".."}}));
}

TEST(ProjectHints, WorkspacesAsAPlainList) {
  TempDir root;
  root.write("package.json", R"({"workspaces": ["libs/*"], "workspaces": ["pkgs/*"]})");
  EXPECT_EQ(load_project_hints(root.path()).project_packages, (Packages{{"pkgs", "pkgs/*"}}));
}

// Members are known by the names their own package.json declare; a pattern outside the root reads nothing.
TEST(ProjectHints, WorkspaceMembersByTheirPackageNames) {
  TempDir root;
  root.write("package.json", R"({"workspaces": ["packages/*", "tools/cli", "../outside"]})");
  root.write("packages/ui/package.json", R"({"name": "@acme/ui"})");
  root.write("packages/nameless/package.json", "{}");
  root.write("tools/cli/package.json", R"({"name": "acme-cli"})");
  EXPECT_EQ(load_project_hints(root.path()).project_packages, (Packages{{"packages", "packages/*"},
                                                                        {"tools/cli", "tools/cli"},
                                                                        {"../outside", "../outside"},
                                                                        {"@acme/ui", "packages/ui"},
                                                                        {"acme-cli", "tools/cli"}}));
}

TEST(ProjectHints, ZarnTomlReplacesAliasListsAndPackagesAndAppendsLists) {
  TempDir root;
  root.write("tsconfig.json", R"({"compilerOptions": {"paths": {"~/*": ["a/*", "b/*"], "@k": ["k"]}}})");
  root.write("Cargo.toml", "[workspace]\nmembers = [\"crates/core\"]\n");
  root.write(".zarn.toml",
             "other = 1\n[hints]\nunknown = true\nignored_dirs = [\"generated\"]\nschema_refs = "
             "[\"api/openapi.yaml\"]\n[hints.path_aliases]\n\"~/*\" = [\"src/*\"]\n"
             "[hints.project_packages]\ncore = \"lib/core\"\nshared = \"libs/shared\"\n");
  const ProjectHints hints = load_project_hints(root.path());
  EXPECT_EQ(hints.path_aliases, (Aliases{{"~/*", {"src/*"}}, {"@k", {"k"}}}));
  EXPECT_EQ(hints.project_packages, (Packages{{"core", "lib/core"}, {"shared", "libs/shared"}}));
  EXPECT_EQ(hints.ignored_dirs, std::vector<std::string>{"generated"});
  EXPECT_EQ(hints.schema_refs, std::vector<std::string>{"api/openapi.yaml"});
}

TEST(ProjectHints, ZarnTomlWithAValueOfTheWrongKindIsDiscardedWhole) {
  TempDir root;
  root.write(".zarn.toml",
             "[hints]\nignored_dirs = \"generated\"\n[hints.project_packages]\ncore = \"lib/core\"\n");
  LogCapture logs;
  EXPECT_EQ(load_project_hints(root.path()), ProjectHints{});
  EXPECT_EQ(debug_lines(logs),
            std::vector<std::string>{
                "hints: failed to read .zarn.toml: invalid type: string, expected a sequence"});
}

TEST(ProjectHints, ZarnTomlWithoutHintsChangesNothing) {
  for (const char* text : {"", "[other]\nx = 1\n", "top = \"v\"\n"}) {
    TempDir root;
    root.write(".zarn.toml", text);
    LogCapture logs;
    EXPECT_EQ(load_project_hints(root.path()), ProjectHints{}) << text;
    EXPECT_TRUE(logs.records().empty()) << text;
  }
}

TEST(ProjectHints, UnreadableSourcesEachGiveOneLine) {
  TempDir root;
  root.write("package.json", "{");
  root.write("pyproject.toml", "[tool");
  root.write("Cargo.toml", "members = [");
  root.write(".zarn.toml", "hints = 3\n");
  LogCapture logs;
  EXPECT_EQ(load_project_hints(root.path()), ProjectHints{});
  const auto lines = debug_lines(logs);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[0].starts_with("hints: failed to read package.json workspaces: ")) << lines[0];
  EXPECT_TRUE(lines[1].starts_with("hints: failed to read pyproject.toml: ")) << lines[1];
  EXPECT_TRUE(lines[2].starts_with("hints: failed to read Cargo.toml: ")) << lines[2];
  EXPECT_EQ(lines[3],
            "hints: failed to read .zarn.toml: invalid type: integer, expected struct ZarnTomlHints");
}

TEST(ProjectHints, JoinBaseUrl) {
  struct Case {
    std::string_view base, target, joined;
  };
  for (const Case& c : {Case{"./src/", "./*", "./src/*"}, Case{".", "./lib/*", "lib/*"}, Case{"", "x", "x"},
                        Case{"a//", "././b", "a/b"}, Case{"/", "b", "b"}}) {
    EXPECT_EQ(join_base_url(c.base, c.target), c.joined) << c.base << " + " << c.target;
  }
}

TEST(ProjectHints, StripJsonComments) {
  struct Case {
    std::string_view text, stripped;
  };
  for (const Case& c : {Case{"a // c\nb", "a \nb"}, Case{"a /* c\n */b", "a b"}, Case{"a /* open", "a "},
                        Case{"a // end", "a "}, Case{R"("x\"//y" // z)", R"("x\"//y" )"},
                        Case{R"("a\\" /*c*/ 1)", R"("a\\"  1)"}, Case{"\"ü/*\"", "\"ü/*\""}}) {
    EXPECT_EQ(strip_json_comments(c.text), c.stripped) << c.text;
  }
}

}  // namespace
}  // namespace zarn::indexer::hints
