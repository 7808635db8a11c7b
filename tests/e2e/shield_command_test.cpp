// `zarn-core shield scan` through the real program: the JSON document and the text report of a small
// repository, and of a clean folder outside any repository.

#include <gtest/gtest.h>

#include <string>

#include "support/git_repo.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using testing::ZarnResult;

ZarnResult shield_scan(const fs::path& cwd, bool json) {
  std::vector<std::string> args = {"shield", "scan"};
  if (json) args.push_back("--json");
  return testing::zarn_run({.args = std::move(args), .cwd = cwd});
}

class ShieldCommand : public ::testing::Test {
protected:
  ShieldCommand() {
    repo.write("a.ts", "// mail bob@acme.io now\n");
    repo.write("lib/keys.py", "# ann@corp.example.org\nK = 'AKIAQ2WERTYUIOPASDFG'\n");
    repo.write("lib/clean.go", "package lib\n");
    repo.write(".git/leak.ts", "// mail git@acme.io now\n");  // git's own folder is never read
  }
  testing::GitRepo repo;
};

TEST_F(ShieldCommand, Json) {
  const ZarnResult r = shield_scan(repo.path(), true);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, R"({
  "files_scanned": 3,
  "total_findings": 3,
  "secrets": 1,
  "pii": 2,
  "in_comments": 2,
  "by_kind": {
    "aws-key": 1,
    "email": 2
  },
  "files": [
    {
      "file": "lib/keys.py",
      "findings": [
        {
          "kind": "Email",
          "line": 1,
          "start_byte": 2,
          "end_byte": 22,
          "in_comment": true,
          "preview": "ann***rg"
        },
        {
          "kind": "AwsKey",
          "line": 2,
          "start_byte": 28,
          "end_byte": 48,
          "in_comment": false,
          "preview": "AKI***FG"
        }
      ]
    },
    {
      "file": "a.ts",
      "findings": [
        {
          "kind": "Email",
          "line": 1,
          "start_byte": 8,
          "end_byte": 19,
          "in_comment": true,
          "preview": "bob***io"
        }
      ]
    }
  ]
}
)");
}

TEST_F(ShieldCommand, TextFromASubfolderScansTheRepository) {
  const ZarnResult r = shield_scan(repo.path() / "lib", false);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, R"(
  zarn shield - what this codebase hands to any AI agent that reads it

  Files scanned: 3
  Findings: 3  (1 secrets, 2 PII; 2 inside comments)

  By kind:
        1  aws-key
        2  email

  Top files:
        2  lib/keys.py
        1  a.ts

  Samples (masked):
    lib/keys.py:1  [email/comment]  ann***rg
    lib/keys.py:2  [aws-key/literal]  AKI***FG
    a.ts:1  [email/comment]  bob***io

)");
}

TEST(ShieldCommandClean, OutsideARepositoryScansTheFolderItself) {
  testing::TempDir dir;
  dir.write("src/ok.rs", "// nothing to see\nfn main() {}\n");
  const ZarnResult text = shield_scan(dir.path() / "src", false);
  EXPECT_EQ(text.status, 0) << text.err;
  EXPECT_EQ(text.out,
            "\n  zarn shield - what this codebase hands to any AI agent that reads it\n\n"
            "  Files scanned: 1\n"
            "  No PII or secrets detected in comments or string literals. Clean.\n");
  const ZarnResult json = shield_scan(dir.path() / "src", true);
  EXPECT_EQ(json.out, R"({
  "files_scanned": 1,
  "total_findings": 0,
  "secrets": 0,
  "pii": 0,
  "in_comments": 0,
  "by_kind": {},
  "files": []
}
)");
}

}  // namespace
}  // namespace zarn
