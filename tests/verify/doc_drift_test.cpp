// Documentation drift: which Markdown code still names a removed symbol, and which symbols the index
// still knows elsewhere.

#include "verify/doc_drift.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/fixture.hpp"

namespace zarn::verify {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

const RemovedSymbols kRemoved = {{"parseConfig", "src/config.ts"}, {"oldName", "src/util.ts"}};

std::vector<std::pair<uint32_t, std::string>> hits(std::string_view path, std::string_view text) {
  std::vector<std::pair<uint32_t, std::string>> out;
  for (const DocsDriftEntry& e : scan_markdown_for_removed_symbols(path, text, kRemoved))
    out.emplace_back(e.line, e.symbol);
  return out;
}

TEST(ScanMarkdown, InlineSpans) {
  struct Case {
    std::string_view line;
    bool found;
  };
  const Case cases[] = {
      {"Call `parseConfig(path)` first.", true},
      {"Or ` config.parseConfig ` here.", true},
      {"Or `Loader::parseConfig`.", true},
      {"Plain `parseConfig`.", true},
      {"Not `parseConfigFile`.", false},
      {"Not `myparseConfig`.", false},
      {"Prose parseConfig is not code.", false},
      {"An unclosed `parseConfig", false},
      {"`a` parseConfig `b`", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(!hits("README.md", c.line).empty(), c.found) << c.line;
  }
}

TEST(ScanMarkdown, FencesWordsAndOnceALine) {
  const std::string text =
      "Intro `oldName` and `oldName`.\n"
      "  ```ts\n"
      "parseConfig(a); parseConfig(b); oldName\n"
      "const x = parseConfig;\n"
      "~~~\n"
      "`parseConfig(x)`\n"
      "```\n"
      "parseConfig never closed\n";
  EXPECT_THAT(hits("docs/guide.md", text), ElementsAre(std::pair<uint32_t, std::string>{1, "oldName"},
                                                       std::pair<uint32_t, std::string>{3, "parseConfig"},
                                                       std::pair<uint32_t, std::string>{3, "oldName"},
                                                       std::pair<uint32_t, std::string>{4, "parseConfig"},
                                                       std::pair<uint32_t, std::string>{6, "parseConfig"},
                                                       std::pair<uint32_t, std::string>{8, "parseConfig"}));
  const std::vector<DocsDriftEntry> one = scan_markdown_for_removed_symbols("docs/guide.md", text, kRemoved);
  EXPECT_EQ(one[1], (DocsDriftEntry{"docs/guide.md", 3, "parseConfig", "src/config.ts"}));
}

TEST(ScanMarkdown, ChangeLogsAreExempt) {
  for (std::string_view path : {"CHANGELOG.md", "docs/History.md", "changelog-2024.md"}) {
    EXPECT_THAT(hits(path, "`parseConfig`\n"), IsEmpty()) << path;
  }
  EXPECT_THAT(hits("docs/changes.md", "`parseConfig`\n"), ::testing::SizeIs(1));
}

class DocsDrift : public db::testing::IndexTest {
protected:
  fs::path root = dir.path();
};

TEST_F(DocsDrift, WalksMarkdownForSymbolsTheIndexNoLongerHasElsewhere) {
  dir.write("README.md", "Use `parseConfig(p)` and `oldName`.\n");
  dir.write("docs/deep/notes.markdown", "`parseConfig`\n");
  dir.write("docs/notes.txt", "`parseConfig`\n");
  dir.write("node_modules/pkg/README.md", "`parseConfig`\n");
  dir.write(".github/README.md", "`parseConfig`\n");
  // Only in the file it left: still removed. Moved to another file, in other letter case: dropped.
  db::testing::add_nodes(db, {db::testing::make_node("n1", "parseConfig", "src/config.ts"),
                              db::testing::make_node("n2", "OldName", "src/other.ts")});

  std::vector<std::pair<std::string, std::string>> found;
  for (const DocsDriftEntry& e : check_docs_drift(root, db, kRemoved)) found.emplace_back(e.file, e.symbol);
  // A folder's own files come before its sub-folders.
  EXPECT_THAT(found,
              ElementsAre(std::pair<std::string, std::string>{"README.md", "parseConfig"},
                          std::pair<std::string, std::string>{"docs/deep/notes.markdown", "parseConfig"}));
}

TEST_F(DocsDrift, NothingLeftMeansNothingRead) {
  dir.write("README.md", "`oldName`\n");
  db::testing::add_nodes(db, {db::testing::make_node("n2", "oldName", "src/moved.ts")});
  EXPECT_THAT(check_docs_drift(root, db, {{"oldName", "src/util.ts"}}), IsEmpty());
  EXPECT_THAT(check_docs_drift(root, db, {}), IsEmpty());
}

}  // namespace
}  // namespace zarn::verify
