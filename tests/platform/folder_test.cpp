#include "platform/folder.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/error.hpp"
#include "platform/fs.hpp"
#include "support/sandbox.hpp"

namespace zarn::platform {
namespace {

using ::testing::HasSubstr;
using testing::TempDir;

std::string refusal(const fs::path& base, const fs::path& inside, Create create) {
  try {
    Folder::open_beneath(base, inside, create);
  } catch (const Error& e) {
    return e.message();
  }
  return "";
}

TEST(Folder, OpensAndCreatesBeneathButNeverThroughALink) {
  TempDir dir;
  TempDir elsewhere;
  const Folder made = Folder::open_beneath(dir.path(), "a/b", Create::yes);
  EXPECT_EQ(made.path(), dir.path() / "a/b");
  EXPECT_TRUE(fs::is_directory(dir.path() / "a/b"));

  fs::create_symlink(elsewhere.path(), dir.path() / "link");
  fs::create_symlink(elsewhere.path(), dir.path() / "a/inner");
  dir.write("file", "x");
  struct Case {
    fs::path inside;
    std::string said;
  };
  const Case cases[] = {
      {"link", "it is a symbolic link (to " + elsewhere.path().native()},
      {"link/sub", "it is a symbolic link"},
      {"a/inner/sub", "it is a symbolic link"},
      {"file", "it is not a folder"},
      {"a/../..", "not a plain folder name"},
  };
  for (const Case& c : cases) {
    const std::string message = refusal(dir.path(), c.inside, Create::yes);
    EXPECT_THAT(message, HasSubstr("refusing " + dir.path().native())) << c.inside;
    EXPECT_THAT(message, HasSubstr(c.said)) << c.inside;
  }
  EXPECT_THAT(refusal(dir.path(), "missing", Create::no), HasSubstr("No such file"));
  EXPECT_FALSE(fs::exists(dir.path() / "missing"));
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

TEST(Folder, WritesGoToTheFolderHeldEvenAfterItIsSwappedForALink) {
  TempDir dir;
  TempDir elsewhere;
  const Folder held = Folder::open_beneath(dir.path(), ".zarn", Create::yes);
  EXPECT_TRUE(held.still_named());
  fs::rename(dir.path() / ".zarn", dir.path() / "moved");
  fs::create_symlink(elsewhere.path(), dir.path() / ".zarn");
  EXPECT_FALSE(held.still_named());

  held.write_atomic("manifest.json", "{}", 0640);
  held.create_new("marker", 0644);
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
  EXPECT_EQ(dir.read("moved/manifest.json"), "{}");
  EXPECT_TRUE(fs::exists(dir.path() / "moved/marker"));
  struct stat st {};
  ASSERT_EQ(stat((dir.path() / "moved/manifest.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path() / "moved"), fs::directory_iterator()), 2)
      << "no temporary file is left";
}

TEST(Folder, AFileThatIsALinkIsReplacedOrRefusedNeverFollowed) {
  TempDir dir;
  const fs::path victim = dir.write("victim", "precious");
  const Folder held = Folder::open_beneath(dir.path(), "f", Create::yes);
  fs::create_symlink(victim, dir.path() / "f/replaced");
  fs::create_symlink(victim, dir.path() / "f/opened");
  held.write_atomic("replaced", "new", 0644);
  EXPECT_FALSE(fs::is_symlink(dir.path() / "f/replaced"));
  try {
    held.open_file("opened", O_WRONLY | O_APPEND, 0);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_THAT(e.message(), HasSubstr("it is a symbolic link"));
  }
  EXPECT_THROW(held.create_new("opened", 0644), Error);
  EXPECT_EQ(dir.read("victim"), "precious");
}

}  // namespace
}  // namespace zarn::platform
