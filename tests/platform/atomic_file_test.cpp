#include "platform/atomic_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/error.hpp"
#include "platform/user.hpp"
#include "support/sandbox.hpp"

namespace zarn::platform {
namespace {

using testing::TempDir;

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(WriteFileAtomic, ReplacesTheFileWithTheGivenModeAndLeavesNoTemporary) {
  TempDir dir;
  const fs::path target = dir.write("config.toml", "old");
  chmod(target.c_str(), 0644);
  write_file_atomic(target, "new content", 0600);
  EXPECT_EQ(dir.read("config.toml"), "new content");
  EXPECT_EQ(mode_of(target), 0600);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(WriteFileAtomic, FailsWithoutItsFolderAndTouchesNothing) {
  TempDir dir;
  try {
    write_file_atomic(dir.path() / "missing/x", "data", 0600);
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "cannot write " + (dir.path() / "missing/x").native());
  }
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(User, KnowsItsOwnProgram) {
  std::optional<fs::path> exe = current_executable();
  ASSERT_TRUE(exe);
  EXPECT_EQ(exe->filename(), "zarn_tests");
}

}  // namespace
}  // namespace zarn::platform
