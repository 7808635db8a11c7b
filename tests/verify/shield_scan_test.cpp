// The secret scan: one file's comments and literals, and a whole tree with its walk rules.

#include "verify/shield_scan.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/sandbox.hpp"

namespace zarn::verify {
namespace {

using shield::FindingKind;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using zarn::testing::TempDir;

constexpr std::string_view kToken =
    "q7Xk2LmP9vRt4ZsW8nYb3HcJ6fDg1AeQ5uKo0TiM";  // 40 random letters and digits

struct Brief {
  FindingKind kind;
  uint64_t line, start, end;
  bool in_comment;
  std::string preview;
  bool operator==(const Brief&) const = default;
};

std::vector<Brief> briefs(std::string_view path, std::string_view text) {
  std::vector<Brief> out;
  for (const Finding& f : scan_file_literals(path, text))
    out.push_back({f.kind, f.line, f.start_byte, f.end_byte, f.in_comment, f.preview});
  return out;
}

TEST(ScanFileLiterals, EmailInLineComment) {
  EXPECT_THAT(briefs("a.ts", "// mail bob@acme.io now"),
              ElementsAre(Brief{FindingKind::Email, 1, 8, 19, true, "bob***io"}));
}

TEST(ScanFileLiterals, LinesAndOffsetsAcrossLanguages) {
  // A Python string spanning lines: the finding's line counts the line feeds before it in the literal.
  const std::string python = "x = 1\ns = \"\"\"\nfirst\nmail ann@corp.example.org\n\"\"\"\n";
  const size_t at = python.find("ann@");
  EXPECT_THAT(briefs("m.py", python),
              ElementsAre(Brief{FindingKind::Email, 4, at, at + 20, false, "ann***rg"}));
  // Go: a block comment and a raw string in one file, in byte order.
  const std::string go = "package m\n/* ops: +39 347 123 4567 */\nvar k = `AKIAQ2WERTYUIOPASDFG`\n";
  const std::vector<Brief> found = briefs("m.go", go);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].kind, FindingKind::Phone);
  EXPECT_EQ(found[0].line, 2u);
  EXPECT_TRUE(found[0].in_comment);
  EXPECT_EQ(found[1],
            (Brief{FindingKind::AwsKey, 3, go.find("AKIA"), go.find("AKIA") + 20, false, "AKI***FG"}));
}

TEST(ScanFileLiterals, HighEntropyOnlyInStringLiterals) {
  const std::string literal = "const t = \"" + std::string(kToken) + "\";\n";
  const std::vector<Brief> found = briefs("t.js", literal);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].kind, FindingKind::HighEntropySecret);
  EXPECT_EQ(found[0].preview, "q7X***iM");
  EXPECT_THAT(briefs("t.js", "// " + std::string(kToken) + "\n"), IsEmpty());
}

TEST(ScanFileLiterals, OverlapKeepsTheEarlierFinding) {
  // The password, "@" and host also read as an address; only the credentials survive.
  const std::vector<Brief> found =
      briefs("db.py", "url = 'postgres://admin:s3cretpass@db.example.com/app'\n");
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].kind, FindingKind::UrlCredentials);
}

TEST(ScanFileLiterals, ValuesAfterSensitiveKeysInDocstringsAndComments) {
  // What the masking hides is reported too: a docstring's password, a comment's token.
  const std::string python = "def f():\n    \"\"\"Log in.\n\n    password: hunter2hunter2\n    \"\"\"\n";
  const size_t at = python.find("hunter2");
  EXPECT_THAT(briefs("m.py", python),
              ElementsAre(Brief{FindingKind::SensitiveValue, 4, at, at + 14, false, "hun***r2"}));
  EXPECT_THAT(briefs("m.go", "package m\n// api_key=abcdefgh12\n"),
              ElementsAre(Brief{FindingKind::SensitiveValue, 2, 21, 31, true, "abc***12"}));
  // A value that is code, or too short, is no finding.
  EXPECT_THAT(briefs("m.go", "package m\n// password: ${PW} token=short\n"), IsEmpty());
}

TEST(ScanFileLiterals, NothingWithoutAGrammarOrALiteral) {
  EXPECT_THAT(briefs("README.md", "mail bob@acme.io now\n"), IsEmpty());
  EXPECT_THAT(briefs("notes.txt", "// mail bob@acme.io now\n"), IsEmpty());
  EXPECT_THAT(briefs("a.ts", "const bob = 1; // short\n"), IsEmpty());
}

class ScanWorkspace : public ::testing::Test {
protected:
  TempDir dir;
  const fs::path root = dir.path();
};

std::vector<std::string> files_of(const ShieldReport& report) {
  std::vector<std::string> files;
  for (const FileFindings& file : report.files) files.push_back(file.file);
  return files;
}

TEST_F(ScanWorkspace, WalkRulesCountsAndOrder) {
  dir.write("src/one.ts", "// mail bob@acme.io now\n");
  dir.write("src/two.py", "# ann@acme.io bob@acme.io\nk = 'AKIAQ2WERTYUIOPASDFG'\n");
  dir.write(".hidden/h.js", "// mail eve@acme.io now\n");
  dir.write(".git/hooks/x.py", "# mail git@acme.io now\n");
  dir.write("sub/.git", "gitdir: ../elsewhere\n");  // a nested worktree
  dir.write("sub/n.ts", "// mail nested@acme.io now\n");
  dir.write("node_modules/p/i.js", "// mail dep@acme.io now\n");
  dir.write("app/build/out.js", "// mail out@acme.io now\n");
  dir.write("ignored/i.ts", "// mail ign@acme.io now\n");
  dir.write(".zarnignore", "ignored/\n");
  dir.write("notes.txt", "mail txt@acme.io\n");

  const ShieldReport report = scan_workspace(root);
  EXPECT_THAT(files_of(report), ElementsAre("src/two.py", ".hidden/h.js", "src/one.ts"));
  EXPECT_EQ(report.files_scanned, 3u);
  EXPECT_EQ(report.total_findings, 5u);
  EXPECT_EQ(report.secrets, 1u);
  EXPECT_EQ(report.pii, 4u);
  EXPECT_EQ(report.in_comments, 4u);
  EXPECT_EQ(report.by_kind, (std::map<std::string, uint64_t>{{"aws-key", 1}, {"email", 4}}));
}

TEST_F(ScanWorkspace, SizeLimitFromConfigurationAndZeroMeansNone) {
  dir.write("big.ts", "// mail bob@acme.io now\n" + std::string(2048, ' ') + "\n");
  dir.write(".zarn/zarn.toml", "max_file_size_kb = 1\n");
  EXPECT_EQ(scan_workspace(root).files_scanned, 0u);
  dir.write(".zarn/zarn.toml", "max_file_size_kb = 0\n");
  const ShieldReport report = scan_workspace(root);
  EXPECT_EQ(report.files_scanned, 1u);
  EXPECT_EQ(report.total_findings, 1u);
}

TEST_F(ScanWorkspace, RootUnderABuildFolderIsScanned) {
  dir.write("build/r/a.ts", "// mail bob@acme.io now\n");
  dir.write("build/r/dist/b.ts", "// mail bob@acme.io now\n");
  EXPECT_THAT(files_of(scan_workspace(root / "build" / "r")), ElementsAre("a.ts"));
}

TEST_F(ScanWorkspace, MissingRootIsAnEmptyReport) {
  const ShieldReport report = scan_workspace(root / "absent");
  EXPECT_EQ(report.files_scanned, 0u);
  EXPECT_THAT(report.files, IsEmpty());
}

}  // namespace
}  // namespace zarn::verify
