// What every test process may rely on: its temporary folders, and those of the programs it starts, lie in
// a root of its own, so that nothing above them (a stray `.zarn` in the shared temporary folder) reaches
// a test, and nothing a test leaves reaches anyone else.

#include <gtest/gtest.h>

#include <string>

#include "base/text.hpp"
#include "platform/process.hpp"
#include "support/sandbox.hpp"
#include "utils/path_components.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;

TEST(TestSandbox, TemporaryFoldersOfATestAndItsChildrenStayInItsOwnRoot) {
  const fs::path root = fs::temp_directory_path();
  EXPECT_TRUE(root.filename().string().starts_with("zarn-test-")) << root;

  testing::TempDir mine;
  EXPECT_EQ(mine.path().parent_path(), fs::canonical(root));

  const platform::ProcessResult child = platform::run({.argv = {"mktemp", "-d"}});
  ASSERT_EQ(child.exit_code, 0) << child.err;
  const fs::path made(std::string(text::trim(child.out)));
  EXPECT_TRUE(utils::starts_with_components(fs::canonical(made), fs::canonical(root))) << made;
  fs::remove_all(made);
}

}  // namespace
}  // namespace zarn
