// A `.zarn` on a full disk, or one that cannot be written, gives a clear error, and the index that was there
// stays whole, and readable where nothing can change it; a daemon stores what the full disk refused once
// there is room again. The disk is a small tmpfs mounted over `.zarn`,
// which takes root; other users skip.

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "protocol/client.hpp"
#include "support/eventually.hpp"
#include "support/git_repo.hpp"
#include "support/index_content.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"
#include "utils/paths.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::AnyOf;
using testing::GitRepo;
using ::testing::HasSubstr;
using testing::IndexContent;
using testing::ZarnResult;

constexpr auto kDiskOptions = "size=4m,mode=0700";

ZarnResult zarn(std::vector<std::string> args, const fs::path& cwd) {
  return testing::zarn_run({.args = std::move(args), .cwd = cwd, .timeout = std::chrono::seconds(60)});
}

// A tmpfs over the repository's `.zarn`, unmounted when the test ends.
class SmallDisk {
public:
  explicit SmallDisk(const fs::path& zarn_dir) : path_(zarn_dir) {
    fs::create_directories(path_);
    mounted_ = mount("tmpfs", path_.c_str(), "tmpfs", 0, kDiskOptions) == 0;
  }
  ~SmallDisk() {
    if (mounted_) umount2(path_.c_str(), MNT_DETACH);
  }
  bool mounted() const { return mounted_; }
  // Takes all the room that is left.
  void fill() const {
    std::ofstream filler(path_ / "filler", std::ios::binary);
    const std::string block(64 * 1024, 'x');
    while (filler.write(block.data(), block.size())) {
    }
  }
  void empty() const { fs::remove(path_ / "filler"); }
  bool read_only(bool on) const {
    return mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | (on ? MS_RDONLY : 0), kDiskOptions) == 0;
  }

private:
  fs::path path_;
  bool mounted_ = false;
};

class FullDisk : public ::testing::Test {
protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small disk over .zarn takes root";
    for (int i = 0; i < 20; ++i)
      repo.write(fmt::format("m{}.py", i), fmt::format("def f{}():\n    return {}\n", i, i));
    disk.emplace(root / ".zarn");
    if (!disk->mounted()) GTEST_SKIP() << "this system does not let us mount a tmpfs";
    const ZarnResult first = zarn({"index"}, root);
    ASSERT_EQ(first.status, 0) << first.err;
    before = testing::read_index(root);
  }
  // Many files: far more than the disk has room for.
  void grow() const {
    const std::string body = [] {
      std::string text;
      for (int j = 0; j < 40; ++j) text += fmt::format("def generated_{}(x):\n    return x + {}\n", j, j);
      return text;
    }();
    for (int i = 0; i < 300; ++i) repo.write(fmt::format("gen/g{}.py", i), body);
  }

  GitRepo repo;
  fs::path root = fs::canonical(repo.path());
  std::optional<SmallDisk> disk;
  IndexContent before;
};

TEST_F(FullDisk, AFullIndexThatRunsOutOfRoomFailsAndTheNextOneFinishes) {
  grow();
  disk->fill();
  const ZarnResult r = zarn({"index"}, root);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_THAT(r.err, AnyOf(HasSubstr("disk is full"), HasSubstr("No space left on device"))) << r.err;
  EXPECT_THAT(r.out, ::testing::Not(HasSubstr("Index complete")));

  disk->empty();
  EXPECT_EQ(testing::index_integrity(root), "ok");
  fs::remove_all(root / "gen");
  const ZarnResult again = zarn({"index"}, root);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(testing::read_index(root), before);
}

TEST_F(FullDisk, ASyncOnAFullDiskKeepsTheIndexThatWasThere) {
  repo.write("m0.py", "def f0_changed():\n    return 0\n");
  grow();
  disk->fill();
  const ZarnResult r = zarn({"index", "m0.py"}, root);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_THAT(r.err, AnyOf(HasSubstr("disk is full"), HasSubstr("No space left on device"))) << r.err;
  disk->empty();
  EXPECT_EQ(testing::index_integrity(root), "ok");
  EXPECT_EQ(testing::read_index(root), before);
}

// The daemon remembers the changes a full disk kept it from storing: `index_status` counts them as stale,
// and once there is room again they are stored without another edit.
TEST_F(FullDisk, ADaemonRetriesWhatAFullDiskRefusedAndCountsItStale) {
  testing::TempDir log_dir;
  platform::ChildProcess daemon = platform::ChildProcess::spawn(
      platform::Command{{ZARN_CORE_BINARY, "daemon", "--workspace", root.string()}, root, {}, {}},
      log_dir.path() / "daemon.log");
  const auto log = [&] { return platform::read_file(log_dir.path() / "daemon.log").value_or(""); };
  ASSERT_TRUE(testing::eventually([&] { return fs::exists(root / ".zarn/healthy"); }, 30s)) << log();
  const fs::path endpoint = utils::daemon_pipe_name(root);
  const auto unstored = [&]() -> std::optional<std::pair<int64_t, int64_t>> {
    std::optional<Json> status = protocol::daemon_call(endpoint, "index_status", Json::object());
    if (!status) return std::nullopt;
    const Json& repo = status->at("repos").at(0);
    return std::pair{repo.at("unstored_files").get<int64_t>(), repo.at("stale_files").get<int64_t>()};
  };

  disk->fill();
  repo.write("m0.py", "def f0_changed():\n    return 0\n");
  for (int i = 0; i < 10; ++i)
    repo.write(fmt::format("new/n{}.py", i), fmt::format("def n{}():\n    pass\n", i));
  std::optional<std::pair<int64_t, int64_t>> counted;
  EXPECT_TRUE(testing::eventually(
      [&] {
        counted = unstored();
        return counted && counted->first > 0;
      },
      30s))
      << log();
  ASSERT_TRUE(counted);
  EXPECT_GE(counted->second, counted->first);

  disk->empty();
  EXPECT_TRUE(testing::eventually(
      [&] {
        return unstored() == std::pair<int64_t, int64_t>{0, 0};
      },
      60s))
      << log();
  EXPECT_EQ(testing::index_integrity(root), "ok");
  EXPECT_TRUE(testing::read_index(root) == testing::fresh_index_of(root));
  ASSERT_EQ(kill(daemon.pid(), SIGTERM), 0);
  EXPECT_EQ(daemon.wait(20s).exit_code, 0);
}

TEST_F(FullDisk, AReadOnlyZarnIsNamedAndLeftWhole) {
  repo.write("m0.py", "def f0_changed():\n    return 0\n");
  ASSERT_TRUE(disk->read_only(true));
  for (const auto& args : std::vector<std::vector<std::string>>{{"index"}, {"index", "m0.py"}, {"init"}}) {
    SCOPED_TRACE(args.back());
    const ZarnResult r = zarn(args, root);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_THAT(r.err, AnyOf(HasSubstr("Read-only file system"), HasSubstr("readonly database"),
                             HasSubstr("unable to open database file")))
        << r.err;
  }
  // What was there can still be read, by a read-only open as the status and report commands make.
  EXPECT_EQ(testing::read_index(root), before);
  ASSERT_TRUE(disk->read_only(false));
  EXPECT_EQ(testing::index_integrity(root), "ok");
  EXPECT_EQ(testing::read_index(root), before);
}

// The commands and tools that only read go on answering from a read-only `.zarn`; the MCP server stays up.
TEST_F(FullDisk, AReadOnlyZarnIsStillServedToReaders) {
  ASSERT_TRUE(disk->read_only(true));
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"search", "f3"}, {"skeleton", "m3.py"}, {"impact", "m3.py::f3"}, {"index", "--status"}}) {
    SCOPED_TRACE(args.front());
    const ZarnResult r = zarn(args, root);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  EXPECT_THAT(zarn({"search", "f3"}, root).out, HasSubstr("m3.py"));

  const ZarnResult served = testing::zarn_run(
      {.args = {"mcp"},
       .input = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})"
                "\n"
                R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"get_file_symbols",)"
                R"("arguments":{"path":"m3.py"}}})"
                "\n",
       .cwd = root,
       .timeout = 60s});
  EXPECT_EQ(served.status, 0) << served.err;
  EXPECT_THAT(served.out, HasSubstr(R"("id":2)"));
  EXPECT_THAT(served.out, HasSubstr("f3")) << served.out;

  const ZarnResult write = zarn({"index"}, root);
  EXPECT_EQ(write.status, 1);
  EXPECT_THAT(write.err, HasSubstr("Read-only file system")) << write.err;
  ASSERT_TRUE(disk->read_only(false));
  EXPECT_EQ(testing::read_index(root), before);
}

// Without root, permissions make the folder and its files read-only; root writes through them, and has the
// test above instead.
TEST(ReadOnlyZarn, WithoutWritePermissionItIsNamedAndLeftWhole) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes in a folder without write permission";
  GitRepo repo;
  repo.write("m0.py", "def f0():\n    return 0\n");
  const fs::path root = fs::canonical(repo.path());
  ASSERT_EQ(zarn({"index"}, root).status, 0);
  const IndexContent before = testing::read_index(root);
  repo.write("m1.py", "def f1():\n    return 1\n");
  const auto make_read_only = [&](bool on) {
    for (const fs::directory_entry& entry : fs::directory_iterator(root / ".zarn")) {
      fs::permissions(entry.path(),
                      on ? fs::perms::owner_read : fs::perms::owner_read | fs::perms::owner_write);
    }
    fs::permissions(root / ".zarn", fs::perms(on ? 0555 : 0755));
  };
  make_read_only(true);
  for (const auto& args : std::vector<std::vector<std::string>>{{"index"}, {"index", "m1.py"}}) {
    SCOPED_TRACE(args.back());
    const ZarnResult r = zarn(args, root);
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_THAT(r.err, AnyOf(HasSubstr("Permission denied"), HasSubstr("readonly database"),
                             HasSubstr("unable to open database file")))
        << r.err;
  }
  EXPECT_EQ(testing::read_index(root), before);
  make_read_only(false);
  EXPECT_EQ(testing::index_integrity(root), "ok");
  EXPECT_EQ(testing::read_index(root), before);
}

}  // namespace
}  // namespace zarn
