#include "daemon/runtime_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/json.hpp"
#include "platform/atomic_file.hpp"
#include "platform/fs.hpp"
#include "support/sandbox.hpp"

namespace zarn::daemon {
namespace {

using testing::TempDir;

TEST(DaemonRegistry, RegisteringReplacesOurMemberAndKeepsOthers) {
  Json registry = json::parse(R"({"/b": "/tmp/old.sock", "/w": "/tmp/stale.sock"})");
  add_registry_member(registry, "/w", "/tmp/zarn-1/zarn-abc.sock");
  EXPECT_EQ(registry_text(registry),
            "{\n  \"/b\": \"/tmp/old.sock\",\n  \"/w\": \"/tmp/zarn-1/zarn-abc.sock\"\n}");
  remove_registry_members(registry, "/w");
  EXPECT_EQ(registry_text(registry), "{\n  \"/b\": \"/tmp/old.sock\"\n}");
}

TEST(DaemonRegistry, FileFollowsRegisterAndUnregister) {
  const fs::path path = daemon_registry_path();
  fs::remove(path);
  unregister_daemon("/w");
  EXPECT_FALSE(fs::exists(path)) << "unregistering writes no file of its own";
  register_daemon("/w", "/tmp/a.sock");
  register_daemon("/v", "/tmp/b.sock");
  unregister_daemon("/w");
  EXPECT_EQ(platform::read_file(path).value_or(""), "{\n  \"/v\": \"/tmp/b.sock\"\n}");

  // A file that is no object is replaced by a start, and left alone by an end.
  platform::write_file_atomic(path, "[1]", 0600);
  unregister_daemon("/v");
  EXPECT_EQ(platform::read_file(path).value_or(""), "[1]");
  register_daemon("/v", "/tmp/b.sock");
  EXPECT_EQ(platform::read_file(path).value_or(""), "{\n  \"/v\": \"/tmp/b.sock\"\n}");
}

TEST(RuntimeFiles, ReplacedNotFollowedThroughALink) {
  TempDir dir;
  const fs::path victim = dir.write("victim.txt", "precious");
  fs::create_directory(dir.path() / ".zarn");
  fs::create_symlink(victim, dir.path() / ".zarn/daemon.pid");
  { DaemonFileGuard guard = write_pid_file(dir.path(), {dir.path() / ".zarn/healthy"}); }
  EXPECT_EQ(dir.read("victim.txt"), "precious");
  EXPECT_FALSE(fs::exists(dir.path() / ".zarn/daemon.pid")) << "the guard deletes what it wrote";
}

TEST(RuntimeFiles, NothingIsWrittenThroughAZarnFolderThatIsALink) {
  TempDir dir;
  TempDir elsewhere;
  fs::create_symlink(elsewhere.path(), dir.path() / ".zarn");
  EXPECT_FALSE(write_runtime_file(dir.path(), "daemon.pipe", "/tmp/x.sock"));
  { DaemonFileGuard guard = write_pid_file(dir.path(), {}); }
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

TEST(RuntimeFiles, LogTrimmedOnlyAboveTwoMebibytes) {
  TempDir dir;
  const size_t limit = 2 * 1024 * 1024;
  std::string exact(limit - 2, 'x');
  exact += "\r\n";
  dir.write(".zarn/at.log", exact);
  trim_log(dir.path(), "at.log");
  EXPECT_EQ(fs::file_size(dir.path() / ".zarn/at.log"), limit);

  std::string over;
  for (int i = 0; over.size() <= limit; ++i)
    over += "line " + std::to_string(i) + std::string(100, '.') + "\r\n";
  dir.write(".zarn/over.log", over);
  trim_log(dir.path(), "over.log");
  const std::string kept = dir.read(".zarn/over.log");
  EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'), 499);
  EXPECT_EQ(kept.find('\r'), std::string::npos);
  EXPECT_FALSE(kept.ends_with('\n'));
}

}  // namespace
}  // namespace zarn::daemon
