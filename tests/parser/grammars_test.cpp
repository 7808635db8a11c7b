#include <fmt/core.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>

#include "base/error.hpp"
#include "parser/parse.hpp"
#include "support/sandbox.hpp"

namespace zarn::parser {
namespace {

namespace fs = std::filesystem;

const fs::path kSamples = fs::path(ZARN_SOURCE_DIR) / "tests/parser/samples";

// Samples with constructs their grammar does not know, and the line of the first error.
const std::map<std::string, uint32_t> kKnownErrors{
    {"build.gradle", 3},  // a field declared without "def"
    {"ocaml.mli", 2},     // an interface file read with the implementation grammar
    {"scss.scss", 1},     // Sass rules read with the CSS grammar
    {"sql2.sql", 1},      // a dollar-quoted procedure body
};

// Every grammar, through the driver, on a small file of its language: a grammar that is missing, built
// against the wrong ABI or mismatched with its language shows as an error or a syntax error here.
TEST(Grammars, EverySampleParses) {
  size_t count = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(kSamples)) {
    const std::string name = entry.path().filename().string();
    SCOPED_TRACE(name);
    const ParseResult result = parse_file(entry.path(), kSamples);
    const auto known = kKnownErrors.find(name);
    EXPECT_EQ(result.first_error_line,
              known == kKnownErrors.end() ? std::nullopt : std::optional<uint32_t>(known->second));
    EXPECT_FALSE(result.language.empty());
    ++count;
  }
  EXPECT_EQ(count, 38u);  // 33 grammars, with a second sample for some
}

// Each thread parses with its own parser: the same files on several threads at once give the same results.
TEST(Grammars, ThreadsParseIndependently) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(kSamples)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  const auto fqns = [&] {
    std::vector<std::string> out;
    for (const fs::path& file : files)
      for (const db::Node& node : parse_file(file, kSamples).nodes) out.push_back(node.fqn);
    return out;
  };
  const std::vector<std::string> expected = fqns();
  constexpr int kThreads = 4;
  std::vector<std::vector<std::string>> seen(kThreads);
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < kThreads; ++t) threads.emplace_back([&, t] { seen[t] = fqns(); });
  }
  for (const auto& result : seen) EXPECT_EQ(result, expected);
}

TEST(Grammars, FirstErrorLineNamesTheBrokenLine) {
  EXPECT_EQ(parse_source("x = 1\ny = (\n", "a.py", "").first_error_line, 2u);
  EXPECT_EQ(parse_source("int main() { return 0 }\n", "a.c", "").first_error_line, 1u);  // a MISSING ";"
  EXPECT_EQ(parse_source("def f(): pass\n", "a.py", "").first_error_line, std::nullopt);
}

TEST(Grammars, DeepAndFlatInputsParseWithoutCrashing) {
  constexpr size_t kLines = 50'000;
  std::string nested;
  for (size_t i = 0; i < kLines; ++i) nested += "[\n";
  for (size_t i = 0; i < kLines; ++i) nested += "]\n";
  for (const char* path : {"deep.py", "deep.js", "deep.rb", "deep.kt"}) {
    SCOPED_TRACE(path);
    EXPECT_NO_THROW(parse_source(nested, path, ""));
  }
  std::string flat;
  for (size_t i = 0; i < kLines; ++i) flat += "import a" + std::to_string(i) + "\n";
  EXPECT_EQ(parse_source(flat, "flat.kt", "").imports.size(), kLines);
}

TEST(Grammars, RouteFailuresCarryTheirMessages) {
  try {
    parse_source("x", "notes.txt", "");
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Unsupported language for file notes.txt");
  }
  try {
    parse_file("/nonexistent/a.py", "/");
    FAIL();
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "Cannot read file /nonexistent/a.py");
    EXPECT_FALSE(e.causes().empty());
  }
}

// A source path that leads to a device or a pipe is refused before it is read: a link to /dev/zero would be
// read until memory ran out, and a pipe with no writer would never answer.
TEST(Grammars, OnlyRegularFilesAreRead) {
  const testing::TempDir dir;
  fs::create_symlink("/dev/zero", dir.path() / "zero.py");
  ASSERT_EQ(mkfifo((dir.path() / "pipe.py").c_str(), 0600), 0);
  for (const char* name : {"zero.py", "pipe.py"}) {
    const fs::path path = dir.path() / name;
    try {
      parse_file(path, dir.path());
      ADD_FAILURE() << name;
    } catch (const Error& e) {
      EXPECT_EQ(e.message(), "Cannot read file " + path.string());
      EXPECT_FALSE(e.causes().empty());
    }
  }
  fs::create_symlink(dir.write("real.py", "def f():\n    return 1\n"), dir.path() / "link.py");
  EXPECT_EQ(parse_file(dir.path() / "link.py", dir.path()).nodes.size(), 1u);
}

}  // namespace
}  // namespace zarn::parser

namespace zarn::parser {
namespace {

// Docstrings pass through the rule-based compressor on the grammar, document and component routes; the
// manifest route keeps its summaries as written.
TEST(Grammars, DocstringsAreCompressedButNotManifests) {
  constexpr std::string_view kWordy = "This is basically just a really simple box in order to hold things.";
  constexpr std::string_view kShort = "This is just a simple box to hold things.";
  const auto doc = [](const ParseResult& r, std::string_view name) {
    for (const db::Node& n : r.nodes)
      if (n.name == name) return n.docstring.value_or("");
    return std::string("?");
  };
  EXPECT_EQ(doc(parse_source(fmt::format("/** {} */\nclass A {{}}\n", kWordy), "A.java", ""), "A"), kShort);
  EXPECT_EQ(doc(parse_source(fmt::format("# T\n{}\n", kWordy), "a.md", ""), "T"), kShort);
  EXPECT_EQ(
      doc(parse_source(fmt::format("@code {{\n/// {}\nvoid M() {{}}\n}}\n", kWordy), "a.razor", ""), "M"),
      kShort);
  const ParseResult manifest =
      parse_source(fmt::format(R"({{"tool": {{"description": "{}"}}}})", kWordy), "manifest.json", "");
  EXPECT_EQ(doc(manifest, "tool"), kWordy);
}

}  // namespace
}  // namespace zarn::parser
