#include "prose_compress/detect.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/sandbox.hpp"

namespace zarn::prose_compress::detect {
namespace {

using K = ContentKind;

TEST(Segments, FencedBlocksAndProse) {
  const std::string text = "a\n```py\nx\n```\nb\n~~~~\ny\n~~~\n~~~~~";
  const std::vector<Segment> expected = {{0, 2, SegmentKind::Prose},
                                         {2, 14, SegmentKind::CodeBlock},
                                         {14, 16, SegmentKind::Prose},
                                         {16, text.size(), SegmentKind::CodeBlock}};
  EXPECT_EQ(split_segments(text), expected);
  EXPECT_TRUE(split_segments("").empty());
  EXPECT_EQ(split_segments("```\nx\n"), (std::vector<Segment>{{0, 6, SegmentKind::Prose}}));
  // A nearer closer that is too short does not hide a later one that is long enough.
  EXPECT_EQ(split_segments("````\n```\n`````\n"), (std::vector<Segment>{{0, 15, SegmentKind::CodeBlock}}));
}

TEST(Detect, ByExtensionWithoutReading) {
  const std::pair<std::string_view, K> cases[] = {
      {"README.MD", K::NaturalLanguage},
      {"notes.Markdown", K::NaturalLanguage},
      {"a/b.rst", K::NaturalLanguage},
      {"data.JSON", K::Config},
      {"x.lock", K::Config},
      {"main.RS", K::Code},
      {"Build.Dockerfile", K::Code},
      {"report.pdf", K::Unknown},
      {"file.", K::Unknown},
  };
  for (const auto& [name, kind] : cases)
    EXPECT_EQ(is_prose_file(std::string("/nonexistent/") + std::string(name)), kind) << name;
}

TEST(Detect, SniffsFilesWithoutExtension) {
  testing::TempDir dir;
  std::string big_json = "{\n";
  for (int i = 0; i < 2000; ++i) big_json += "  \"key" + std::to_string(i) + "\": 1,\n";
  big_json += "  \"last\": 1\n}\n";
  const std::pair<std::string, K> cases[] = {
      {"KEY=value\nOTHER=2\n", K::NaturalLanguage},  // no colon, no literal after "="
      {"{\"a\": [1, 2]}\n\n", K::Config},
      {"42", K::Config},
      {big_json, K::Code},  // the cut prefix is no JSON; quoted keys look like code
      {"name: x\nversion: 2\n---\n- item: y\n", K::Config},
      {"key:\nother:\n", K::NaturalLanguage},
      {"a: b\nc: d\ne: f\nsome prose\nmore prose\n", K::NaturalLanguage},  // exactly 60 %
      {"a: b\nc: d\n\n\ne: f\nsome prose\n", K::Config},                   // blank lines do not count
      {"import os\nx = {}\nsome prose here\nmore prose\nand more\n", K::NaturalLanguage},  // exactly 40 %
      {"import os\nx = {}\n});\nsome prose here\nmore prose\n", K::Code},
      {"@decorator\ndef f():\n  if (x) {\n", K::Code},
      {"from a import b\nclass A:\n", K::Code},
      {"Just a few words\nof plain prose.\n", K::NaturalLanguage},
      {"", K::Unknown},
      {" \n\t\n", K::Unknown},
      {"prose \xff bytes", K::Unknown},
  };
  int n = 0;
  for (const auto& [content, kind] : cases) {
    const std::string name = "file" + std::to_string(n++);
    EXPECT_EQ(is_prose_file(dir.write(name, content)), kind) << content.substr(0, 60);
  }
  EXPECT_EQ(is_prose_file(dir.write(".env", "A=1\n")), K::NaturalLanguage);
  EXPECT_EQ(is_prose_file(dir.path() / "missing"), K::Unknown);
  EXPECT_EQ(is_prose_file(dir.path()), K::Unknown);
}

}  // namespace
}  // namespace zarn::prose_compress::detect
