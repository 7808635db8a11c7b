#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <thread>

#include "base/error.hpp"
#include "parser/parse.hpp"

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

}  // namespace
}  // namespace zarn::parser
