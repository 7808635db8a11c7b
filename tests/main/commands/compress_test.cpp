#include "main/commands/compress.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "base/error.hpp"
#include "support/sandbox.hpp"

namespace zarn::main::commands {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kGuide = "# The title\nIn order to run the tests, really use the database now.\n";

// Runs the command and returns what it printed; an error is rethrown after the output is collected.
std::string run(const fs::path& file, const std::string& level = "full", bool use_llm = false) {
  ::testing::internal::CaptureStdout();
  try {
    compress(file.string(), level, use_llm);
  } catch (...) {
    ::testing::internal::GetCapturedStdout();
    throw;
  }
  return ::testing::internal::GetCapturedStdout();
}

std::string error_of(const fs::path& file) {
  try {
    run(file);
  } catch (const Error& e) {
    return e.message();
  }
  return "no error";
}

TEST(CompressCommand, CompressesAndKeepsABackup) {
  testing::TempDir dir;
  const fs::path file = dir.write("g.md", kGuide);
  chmod(file.c_str(), 0640);
  const std::string backup = (dir.path() / "g.original.md").string();
  EXPECT_EQ(run(file), "  Compressing " + file.string() + " (level: Full)...\n" +
                           "  ✓ Compressed: 68 → 41 bytes (-39.7%)\n" + "  ✓ Backup: " + backup + "\n");
  EXPECT_EQ(dir.read("g.md"), "# The title\nrun tests, use database now.\n");
  EXPECT_EQ(dir.read("g.original.md"), kGuide);
  EXPECT_EQ(fs::status(backup).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  EXPECT_EQ(error_of(file),
            "Backup already exists: " + backup + "\n  Remove or rename it before re-compressing.");
  EXPECT_EQ(dir.read("g.original.md"), kGuide);
}

TEST(CompressCommand, LevelWordsAndBackupNames) {
  testing::TempDir dir;
  const fs::path off = dir.write("off.md", kGuide);
  EXPECT_EQ(run(off, "off"), "  Level off: " + off.string() + " left as it is.\n");
  EXPECT_FALSE(fs::exists(dir.path() / "off.original.md"));

  const fs::path guide = dir.write("guide.rst", "Really fine.\n");
  EXPECT_NE(run(guide, "ful").find("(level: Lite)"), std::string::npos);
  EXPECT_EQ(dir.read("guide.rst"), "fine.\n");
  EXPECT_EQ(dir.read("guide.original.md"), "Really fine.\n");

  const fs::path empty = dir.write("empty.txt", "");
  EXPECT_NE(run(empty).find("Nothing to shorten"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir.path() / "empty.original.md"));
}

TEST(CompressCommand, ModelRequestFallsBackToRules) {
  testing::TempDir dir;
  const fs::path file = dir.write("g.md", kGuide);
  const std::string out = run(file, "full", true);
  EXPECT_EQ(out.substr(0, out.find("  ✓")),
            "  ⚠ --llm requested but no model is installed. Run `zarn setup-llm` first.\n"
            "    Falling back to rule-based compression.\n");
  EXPECT_EQ(dir.read("g.md"), "# The title\nrun tests, use database now.\n");
}

TEST(CompressCommand, RefusesOrSkipsWithoutWriting) {
  testing::TempDir dir;
  const fs::path data = dir.write("data.json", "{\"the\": 1}");
  dir.write("data.original.md", "old");
  EXPECT_EQ(run(data), "  Skipping: " + data.string() + " is not natural language (detected: Config).\n");

  EXPECT_EQ(error_of(dir.path() / "missing.md"), "File not found: " + (dir.path() / "missing.md").string());

  const fs::path exact = dir.write("exact.md", std::string(500000, 'a'));
  EXPECT_NO_THROW(run(exact));
  const fs::path big = dir.write("big.md", std::string(500001, 'a'));
  EXPECT_EQ(error_of(big), "File too large to compress safely (max 500 KB): " + big.string());

  const fs::path bad = dir.write("bad.md", "the \xff really");
  EXPECT_NE(error_of(bad).find("not valid UTF-8"), std::string::npos);

  // Phrase rules reach into a URL here, so the result fails validation and nothing is written.
  const std::string risky = "See https://x.example/?q=in order to go.\n";
  const fs::path link = dir.write("link.md", risky);
  const std::string out = run(link);
  EXPECT_EQ(out.substr(out.find("  ❌")),
            "  ❌ Validation failed:\n"
            "     - URL mismatch: lost=[\"https://x.example/?q=in\"] added=[\"https://x.example/?q=to\"]\n"
            "  Original file left untouched.\n");
  EXPECT_EQ(dir.read("link.md"), risky);
  EXPECT_FALSE(fs::exists(dir.path() / "link.original.md"));
  EXPECT_FALSE(fs::exists(dir.path() / "bad.original.md"));
  EXPECT_FALSE(fs::exists(dir.path() / "big.original.md"));
}

TEST(CompressCommand, PrintsValidationWarnings) {
  testing::TempDir dir;
  const fs::path file = dir.write("p.md", "Use a/in order to x.\n");
  const std::string out = run(file);
  EXPECT_NE(out.find("  ⚠ Path mismatch: lost=1 added=1\n  ✓ Compressed:"), std::string::npos) << out;
  EXPECT_EQ(dir.read("p.md"), "Use a/to x.\n");
}

}  // namespace
}  // namespace zarn::main::commands
