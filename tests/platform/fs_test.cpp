#include "platform/fs.hpp"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/regular_file.hpp"
#include "support/sandbox.hpp"

namespace zarn::platform {
namespace {

TEST(PrivateFolder, CreatesAndAcceptsOnlyAFolderOfOursThatNoOneElseMayEnter) {
  testing::TempDir dir;
  fs::path sockets = dir.path() / "zarn-sockets";
  ensure_private_folder(sockets.string() + "/");
  EXPECT_EQ(fs::status(sockets).permissions(), fs::perms::owner_all);
  ensure_private_folder(sockets);  // again: it is there and fine
  check_private_folder(sockets);

  chmod(sockets.c_str(), 0750);
  EXPECT_THROW(check_private_folder(sockets), Error);
  chmod(sockets.c_str(), 0700);

  // A link to a good folder is refused, with or without a trailing separator.
  fs::create_directory_symlink(sockets, dir.path() / "link");
  EXPECT_THROW(check_private_folder(dir.path() / "link"), Error);
  EXPECT_THROW(ensure_private_folder(dir.path().string() + "/link/"), Error);

  dir.write("file", "x");
  EXPECT_THROW(ensure_private_folder(dir.path() / "file"), Error);
  EXPECT_THROW(check_private_folder(dir.path() / "missing"), Error);
}

TEST(PrivateFolder, RefusesAFolderOfAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to hand a folder to another user";
  testing::TempDir dir;
  fs::path other = dir.path() / "other";
  ASSERT_TRUE(fs::create_directory(other));
  ASSERT_EQ(chown(other.c_str(), 65534, 65534), 0);
  EXPECT_THROW(ensure_private_folder(other), Error);
}

TEST(Files, ReadWithACapAndMetadata) {
  testing::TempDir dir;
  fs::path file = dir.write("a.txt", std::string(100, 'x'));
  EXPECT_EQ(read_file(file, 100)->size(), 100u);
  EXPECT_THROW(read_file(file, 99), Error);
  EXPECT_FALSE(read_file(dir.path() / "missing"));
  EXPECT_FALSE(read_file(dir.path() / "a.txt/below"));

  std::optional<FileInfo> info = file_info(file);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->is_regular());
  EXPECT_EQ(info->size, 100u);
  const timespec kWhen{1'700'000'000, 123'456'789};
  const timespec times[2] = {kWhen, kWhen};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  EXPECT_EQ(file_info(file)->mtime_ns, 1'700'000'000'123'456'789);
  EXPECT_FALSE(file_info(dir.path() / "missing"));

  fs::create_symlink(dir.path() / "missing", dir.path() / "dangling");
  EXPECT_FALSE(file_info(dir.path() / "dangling"));
  EXPECT_EQ(file_info(dir.path() / "dangling", Links::no_follow)->type, FileType::symlink);

  fs::create_symlink("loop_b", dir.path() / "loop_a");
  fs::create_symlink("loop_a", dir.path() / "loop_b");
  EXPECT_FALSE(file_info(dir.path() / "loop_a"));
  EXPECT_EQ(file_info(dir.path() / "loop_a", Links::no_follow)->type, FileType::symlink);
}

// A pipe under a file's name, with no writer, would block an ordinary open for ever.
TEST(Files, APipeIsRefusedWithoutWaitingForAWriter) {
  testing::TempDir dir;
  const fs::path pipe = dir.path() / "config.toml";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_THROW(read_file(pipe), Error);
  EXPECT_EQ(read_file("/dev/null"), "");
}

// A link to a device that never ends, as a cloned repository may carry, is refused at once; the null device
// still reads as empty, through a link too.
TEST(Files, ADeviceOtherThanTheNullDeviceIsRefused) {
  testing::TempDir dir;
  fs::create_symlink("/dev/zero", dir.path() / "zarn.toml");
  fs::create_symlink("/dev/null", dir.path() / "empty.toml");
  EXPECT_THROW(read_file(dir.path() / "zarn.toml"), Error);
  EXPECT_THROW(read_file("/dev/urandom"), Error);
  EXPECT_EQ(read_file(dir.path() / "empty.toml"), "");
}

// What a repository names is read only as a regular file: a device would be read for ever.
TEST(Files, ARegularFileReadRefusesDevicesPipesAndFolders) {
  testing::TempDir dir;
  dir.write("a.json", "{}");
  fs::create_symlink("a.json", dir.path() / "link.json");
  fs::create_symlink("missing", dir.path() / "dangling.json");
  fs::create_symlink("/dev/zero", dir.path() / "zero.json");
  ASSERT_EQ(mkfifo((dir.path() / "pipe.json").c_str(), 0600), 0);
  EXPECT_EQ(read_regular_file(dir.path() / "a.json"), "{}");
  EXPECT_EQ(read_regular_file(dir.path() / "link.json"), "{}");
  EXPECT_EQ(read_regular_file(dir.path() / "absent.json"), std::nullopt);
  EXPECT_EQ(read_regular_file(dir.path() / "dangling.json"), std::nullopt);
  for (const char* name : {"zero.json", "pipe.json", "."}) {
    EXPECT_THROW(read_regular_file(dir.path() / name), Error) << name;
  }
}

// A file that a hook's payload names is read a part at a time, and only when it is a regular file.
TEST(Files, ARegularFileIsReadInPartsAndNothingElseIsOpened) {
  testing::TempDir dir;
  dir.write("t.jsonl", "0123456789");
  std::optional<RegularFile> file = RegularFile::open(dir.path() / "t.jsonl");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->size(), 10u);
  EXPECT_EQ(file->read_at(0, 4), "0123");
  EXPECT_EQ(file->read_at(7, 100), "789");
  EXPECT_EQ(file->read_at(20, 5), "");
  EXPECT_FALSE(RegularFile::open(dir.path() / "absent"));
  ASSERT_EQ(mkfifo((dir.path() / "pipe").c_str(), 0600), 0);
  for (const fs::path& other : {dir.path() / "pipe", fs::path("/dev/zero"), dir.path()}) {
    try {
      RegularFile::open(other);
      ADD_FAILURE() << other;
    } catch (const Error& e) {
      EXPECT_THAT(e.message(), ::testing::StartsWith("refusing " + other.native() + ": it is ")) << other;
    }
  }
}

TEST(Files, ListsAFolderSortedByBytes) {
  testing::TempDir dir;
  dir.write("b", "");
  dir.write("B", "");
  dir.write("sub/x", "");
  fs::create_symlink("b", dir.path() / "a-link");
  std::vector<FolderEntry> entries = list_folder(dir.path());
  std::vector<std::string> names;
  for (const auto& e : entries) names.push_back(e.name);
  EXPECT_EQ(names, (std::vector<std::string>{"B", "a-link", "b", "sub"}));
  EXPECT_EQ(entries[1].type, FileType::symlink);
  EXPECT_EQ(entries[3].type, FileType::folder);
  EXPECT_THROW(list_folder(dir.path() / "missing"), Error);
}

}  // namespace
}  // namespace zarn::platform
