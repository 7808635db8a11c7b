// `zarn-core search` in a workspace: every repository is searched, from the root or from a member, and
// each hit names its repository; a member without an index is reported and the others still answer.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/json.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::ZarnResult;

constexpr std::string_view kHits =
    "[app] main.py:4: return helper(1)  (in main.py::run)\n"
    "[lib] util.py:1: function util.py::helper\n";

TEST(SearchWorkspace, EveryRepositoryIsSearchedAndNamedInItsHits) {
  testing::TempDir dir;
  const fs::path root = fs::canonical(dir.path());
  dir.write("main.py", "from util import helper\n\ndef run():\n    return helper(1)\n");
  dir.write("lib/util.py", "def helper(x):\n    return x\n");
  dir.write(".zarn/workspace.json",
            R"({"name": "w", "repos": [{"alias": "app", "path": "."}, {"alias": "lib", "path": "lib"}]})");
  ASSERT_EQ(testing::zarn_run({.args = {"index"}, .cwd = root}).status, 0);

  for (const fs::path& cwd : {root, root / "lib"}) {
    ZarnResult r = testing::zarn_run({.args = {"search", "helper"}, .cwd = cwd});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, kHits) << cwd;
  }
  ZarnResult json = testing::zarn_run({.args = {"search", "helper", "--json"}, .cwd = root});
  const Json hits = json::parse(json.out);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0]["repo"], "app");
  EXPECT_EQ(hits[1]["repo"], "lib");
  ZarnResult files = testing::zarn_run({.args = {"search", "helper", "--files-only"}, .cwd = root});
  EXPECT_EQ(files.out, "[app] main.py\n[lib] util.py\n");

  fs::remove(root / "lib/.zarn/index.db");
  ZarnResult partial = testing::zarn_run({.args = {"search", "helper"}, .cwd = root});
  EXPECT_EQ(partial.status, 3);
  EXPECT_EQ(partial.out, "[app] main.py:4: return helper(1)  (in main.py::run)\n");
  EXPECT_THAT(partial.err, HasSubstr("NOT SEARCHED (no index): " + (root / "lib").string()));
}

}  // namespace
}  // namespace zarn
