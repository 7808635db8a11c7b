#include "mcp/pipeline/notes.hpp"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/sandbox.hpp"

namespace zarn::mcp::pipeline {
namespace {

using testing::TempDir;

TEST(Notes, VersionMismatchReadsOnlyAStringVersion) {
  struct Case {
    std::string_view manifest;  // empty: no file
    std::optional<std::string> mismatch;
  };
  const Case cases[] = {
      {R"({"zarn_version": "3.2.0"})", std::nullopt},
      {R"({"zarn_version": "3.1.9", "other": 1})", "3.1.9"},
      {R"({"zarn_version": ""})", ""},
      {R"({"zarn_version": 3})", std::nullopt},
      {R"(["3.1.9"])", std::nullopt},
      {"{\"zarn_version\": \"3.1\xff\"}", std::nullopt},
      {"{not json", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    TempDir root;
    if (!c.manifest.empty()) root.write(".zarn/manifest.json", c.manifest);
    EXPECT_EQ(manifest_version_mismatch(root.path()), c.mismatch) << c.manifest;
  }
}

// A cloned repository may carry a link to a device in place of the manifest: reading it would never end.
TEST(Notes, AManifestThatIsNoRegularFileReadsAsNone) {
  TempDir root;
  root.write(".zarn/coverage.json", "{}");
  std::filesystem::create_symlink("/dev/zero", root.path() / ".zarn/manifest.json");
  EXPECT_EQ(manifest_version_mismatch(root.path()), std::nullopt);
  EXPECT_TRUE(manifest_language_counts(root.path()).empty());
}

// The notes are kept between calls: a manifest the indexer puts in place, or one written over in place,
// is read anew, and one that goes away leaves nothing behind.
TEST(Notes, AManifestReplacedOrRewrittenIsReadAgain) {
  TempDir root;
  const auto manifest = root.path() / ".zarn/manifest.json";
  root.write(".zarn/manifest.json", R"({"zarn_version": "3.1.9"})");
  EXPECT_EQ(manifest_version_mismatch(root.path()), "3.1.9");
  root.write(".zarn/manifest.next", R"({"zarn_version": "3.1.8"})");
  std::filesystem::rename(root.path() / ".zarn/manifest.next", manifest);
  EXPECT_EQ(manifest_version_mismatch(root.path()), "3.1.8");
  root.write(".zarn/manifest.json", R"({"zarn_version": "3.2.0", "languages": {"bash": {"nodes": 50}}})");
  EXPECT_EQ(manifest_version_mismatch(root.path()), std::nullopt);
  EXPECT_EQ(manifest_language_counts(root.path()), (std::vector<LanguageCallGap>{{"bash", 50, 100, true}}));
  std::filesystem::remove(manifest);
  EXPECT_EQ(manifest_version_mismatch(root.path()), std::nullopt);
  EXPECT_TRUE(manifest_language_counts(root.path()).empty());
}

std::vector<LanguageCallGap> gaps_of(std::string_view languages) {
  TempDir root;
  root.write(".zarn/manifest.json",
             std::string(R"({"zarn_version": "3.2.0", "languages": )") + std::string(languages) + "}");
  return manifest_language_counts(root.path());
}

TEST(Notes, LanguageGapsAreLargeLanguagesWithoutCalls) {
  EXPECT_EQ(gaps_of(R"({"typescript": {"nodes": 900, "calls": 0}, "markdown": {"nodes": 100}})"),
            (std::vector<LanguageCallGap>{{"typescript", 900, 90, false}}));
  EXPECT_EQ(gaps_of(R"({"yaml": {"nodes": 19}})"), std::vector<LanguageCallGap>{});  // 100%, but too small
  // 39 of 200 is 19.5%, rounded up; other members of the wrong type neither count nor yield a gap.
  EXPECT_EQ(gaps_of(R"({"go": {"nodes": 39, "calls": 0}, "python": {"nodes": 161, "calls": 400},
                       "toml": {"nodes": "900"}, "json": 12})"),
            (std::vector<LanguageCallGap>{{"go", 39, 20, false}}));
  EXPECT_EQ(gaps_of(R"({"bash": {"nodes": 50, "calls": 0}, "go": {"nodes": 50, "calls": 12}})"),
            (std::vector<LanguageCallGap>{{"bash", 50, 50, true}}));
  // Calls that are no usable integer count as none; equal node counts keep name order.
  EXPECT_EQ(
      gaps_of(R"({"zig": {"nodes": 30, "calls": 1.5}, "css": {"nodes": 40, "calls": "many"},
                       "lua": {"nodes": 30, "calls": 99999999999999999999}})"),
      (std::vector<LanguageCallGap>{{"css", 40, 40, false}, {"lua", 30, 30, false}, {"zig", 30, 30, false}}));
  EXPECT_EQ(gaps_of(R"({"go": {"nodes": 0}})"), std::vector<LanguageCallGap>{});
  EXPECT_EQ(gaps_of(R"([1])"), std::vector<LanguageCallGap>{});
}

TEST(Notes, CallGraphGapLines) {
  EXPECT_EQ(call_syntax_class("typescript"), 0);
  EXPECT_EQ(call_syntax_class("haskell"), 2);
  EXPECT_EQ(call_syntax_class("Bash"), 1);
  EXPECT_EQ(render_call_graph_gaps({}), "");
  EXPECT_EQ(
      render_call_graph_gaps({{"bash", 50, 50, true}, {"vue", 30, 30, false}}),
      "> 50% of this index is bash and zarn resolves NO calls for it (its call syntax is not paren-anchored)"
      " — impact and \"who calls this\" are structural only for those 50 symbols\n"
      "> 30% of this index is vue and its call graph is EMPTY: 0 CALLS edges from 30 vue symbols — impact"
      " and \"who calls this\" answer nothing here, and a zero from them means \"not measured\", not \"no"
      " callers\"\n");
}

TEST(Notes, UnparsedGroupsAreTheFourLargest) {
  TempDir root;
  root.write(".zarn/coverage.json", R"({
    "unparsed_code_files": {"vue": 12, "svelte": 12, "astro": 3, "mdx": 40, "css": 2, "sass": -1, "less": 2.5},
    "unparsed_file_paths": {"vue": ["a.vue", 7, "b.vue"], "svelte": "s.svelte", "mdx": ["x.mdx"]}})");
  EXPECT_EQ(
      unparsed_code_files(root.path()),
      (std::vector<UnparsedGroup>{
          {"mdx", {"x.mdx"}, 40}, {"svelte", {}, 12}, {"vue", {"a.vue", "b.vue"}, 12}, {"astro", {}, 3}}));
  root.write(".zarn/coverage.json", R"({"unparsed_code_files": [], "unparsed_file_paths": {}})");
  EXPECT_EQ(unparsed_code_files(root.path()), std::vector<UnparsedGroup>{});
  TempDir empty;
  EXPECT_EQ(unparsed_code_files(empty.path()), std::vector<UnparsedGroup>{});
}

TEST(Notes, UnparsedStatusCountsAndExamples) {
  const std::string_view body =
      " — zarn cannot parse these yet, so callers living in them are INVISIBLE to impact analysis (an empty "
      "result"
      " means \"none found in indexed files\", not \"none exist\")";
  EXPECT_EQ(render_unparsed_status({{"vue", {"a.vue", "b.vue"}, 5}, {"astro", {"c.astro", "d.astro"}, 1}}),
            std::string("> not indexed: 5 .vue, 1 .astro") + std::string(body) +
                "; e.g. a.vue, b.vue, c.astro +3 more — READ these directly when they matter (full list:"
                " .zarn/coverage.json)\n");
  EXPECT_EQ(render_unparsed_status({{"mdx", {}, 2}}),
            std::string("> not indexed: 2 .mdx") + std::string(body) + "\n");
  EXPECT_EQ(render_unparsed_status({{"vue", {"a.vue"}, 1}}).find("more"), std::string::npos);
  EXPECT_EQ(render_unparsed_status({}), "");
}

TEST(Notes, UnparsedFilesMatchingTheTask) {
  const std::vector<UnparsedGroup> groups = {
      {"vue", {"src/pages/Checkout.vue", "src/pages/Main.vue"}, 2},
      {"css", {"lib/styling/index.css", "src/pages/Checkout.vue"}, 2},  // listed twice, shown once
  };
  EXPECT_EQ(unparsed_files_matching_task("Fix the checkout page styling", groups),
            (std::vector<std::string>{"src/pages/Checkout.vue", "lib/styling/index.css"}));
  EXPECT_EQ(unparsed_files_matching_task("main: fix", groups),
            std::vector<std::string>{"src/pages/Main.vue"});
  EXPECT_EQ(unparsed_files_matching_task("the css", groups), std::vector<std::string>{});  // 3 bytes

  UnparsedGroup many{"vue", {}, 12};
  for (int i = 0; i < 12; ++i) many.files.push_back("src/widget" + std::to_string(i) + ".vue");
  const std::vector<std::string> matching = unparsed_files_matching_task("the widget", {many});
  ASSERT_EQ(matching.size(), 8u);
  const std::string block = render_not_indexed_block(matching);
  EXPECT_EQ(block.rfind("- src/widget7.vue\n"), block.size() - 18);
  EXPECT_EQ(std::count(block.begin(), block.end(), '\n'), 3 + 8);
  EXPECT_TRUE(block.starts_with("\n## Not indexed, but they match this task\n"));
  EXPECT_EQ(render_not_indexed_block({}), "");
}

TEST(Notes, OversizedNotesNameTheRepositoryWhenThereAreSeveral) {
  using indexer::incremental::CoverageSummary;
  const std::string_view tail =
      " — their symbols AND the calls they make are INVISIBLE here; full list: .zarn/coverage.json; raise "
      "the cap"
      " in .zarn/zarn.toml to include them\n";
  const OversizedRecord a{"a", CoverageSummary{{"x", "y"}, 512, 2, 0}};
  const OversizedRecord b{"b", CoverageSummary{{}, 256, 1, 0}};
  EXPECT_EQ(render_oversized_notes({a, b}),
            "> [a] not indexed: 2 file(s) over max_file_size_kb = 512 (e.g. x, y)" + std::string(tail) +
                "> [b] not indexed: 1 file(s) over max_file_size_kb = 256" + std::string(tail));
  const OversizedRecord many{"c", CoverageSummary{{"p", "q", "r", "s"}, 64, 9, 0}};
  EXPECT_EQ(render_oversized_notes({many}),
            "> not indexed: 9 file(s) over max_file_size_kb = 64 (e.g. p, q, r +6 more)" + std::string(tail));
  EXPECT_EQ(render_oversized_notes({OversizedRecord{"d", CoverageSummary{}}, b}),
            "> [b] not indexed: 1 file(s) over max_file_size_kb = 256" + std::string(tail));
}

}  // namespace
}  // namespace zarn::mcp::pipeline
