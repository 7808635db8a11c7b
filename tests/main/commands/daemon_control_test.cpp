#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <thread>

#include "main/commands/daemon_control/actions.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "support/sandbox.hpp"

namespace zarn::main::commands::daemon_control {
namespace {

using namespace std::chrono_literals;

// A process that runs until killed; `arguments` follow the shell's script on its command line.
class StandIn {
public:
  explicit StandIn(std::vector<std::string> arguments) {
    std::vector<std::string> argv = {"sh", "-c", "while :; do sleep 0.05; done"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    pid_ = platform::spawn_detached(platform::Command{.argv = argv});
    // The command line is the test's own until the child has replaced its image: wait for the shell's.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (command_line().rfind("sh", 0) != 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
  }
  ~StandIn() { platform::terminate(pid_, 1s); }
  platform::Pid pid() const { return pid_; }
  bool alive() const { return platform::is_process_alive(pid_); }

private:
  std::string command_line() const {
    std::ifstream file("/proc/" + std::to_string(pid_) + "/cmdline");
    return std::string(std::istreambuf_iterator<char>(file), {});
  }

  platform::Pid pid_;
};

class DaemonFilesTest : public ::testing::Test {
protected:
  DaemonFilesTest() {
    fs::create_directories(files.zarn_dir);
    dir.write(".zarn/daemon.pipe", files.endpoint.string());
    dir.write(".zarn/healthy", "");
  }
  void name_in_pid_file(platform::Pid pid) const { dir.write(".zarn/daemon.pid", std::to_string(pid)); }
  bool any_file_left() const {
    return fs::exists(files.pid_file) || fs::exists(files.pipe_file) || fs::exists(files.healthy);
  }
  static std::string printed(const std::function<void()>& body) {
    ::testing::internal::CaptureStdout();
    body();
    return ::testing::internal::GetCapturedStdout();
  }

  zarn::testing::TempDir dir;
  DaemonFiles files = DaemonFiles::of(fs::canonical(dir.path()));
};

TEST_F(DaemonFilesTest, KnowsTheWorkspacesDaemonByItsCommandLine) {
  StandIn daemon({"daemon", "--workspace", files.root.string()});
  StandIn spelled({"--log-level", "debug", "daemon", "--workspace=" + files.root.string() + "/."});
  StandIn other({"daemon", "--workspace", "/"});
  StandIn plain({});
  ASSERT_TRUE(daemon.alive());
  EXPECT_TRUE(is_daemon_of(daemon.pid(), files.root));
  EXPECT_TRUE(is_daemon_of(spelled.pid(), files.root));
  EXPECT_FALSE(is_daemon_of(other.pid(), files.root));
  EXPECT_FALSE(is_daemon_of(plain.pid(), files.root));
  EXPECT_FALSE(is_daemon_of(platform::current_pid(), files.root));
}

TEST_F(DaemonFilesTest, StopEndsTheDaemonAndClearsItsFiles) {
  StandIn daemon({"daemon", "--workspace", files.root.string()});
  name_in_pid_file(daemon.pid());
  EXPECT_EQ(running_daemon(files), daemon.pid());
  const std::string status_text = printed([&] { status(files); });
  EXPECT_NE(status_text.find("│ state    starting"), std::string::npos) << status_text;
  EXPECT_NE(status_text.find("│ pid      " + std::to_string(daemon.pid())), std::string::npos);

  EXPECT_EQ(printed([&] { stop(files); }),
            fmt::format("zarn daemon stopped for {} (pid {})\n", files.root.string(), daemon.pid()));
  EXPECT_FALSE(daemon.alive());
  EXPECT_FALSE(any_file_left());
  EXPECT_EQ(printed([&] { stop(files); }),
            fmt::format("zarn daemon not running for {}\n", files.root.string()));
}

// A pid file outlives its daemon, and the system hands the number to another process.
TEST_F(DaemonFilesTest, NeverSignalsAProcessThatIsNotTheDaemon) {
  StandIn stranger({"daemon", "--workspace", "/"});
  name_in_pid_file(stranger.pid());
  EXPECT_EQ(printed([&] { stop(files); }),
            fmt::format("zarn daemon not running for {}\n", files.root.string()));
  std::this_thread::sleep_for(100ms);
  EXPECT_TRUE(stranger.alive());
  EXPECT_FALSE(any_file_left());

  const std::string status_text = printed([&] { status(files); });
  EXPECT_NE(status_text.find("│ state    stopped"), std::string::npos) << status_text;
  EXPECT_NE(status_text.find("│ index    none yet"), std::string::npos) << status_text;
}

TEST(FileTail, TakesTheLastLines) {
  zarn::testing::TempDir dir;
  const std::vector<std::tuple<std::string, size_t, std::string>> cases = {
      {"a\nb\nc\n", 2, "b\nc\n"},
      {"a\nb\nc", 2, "b\nc"},
      {"a\nb\n", 5, "a\nb\n"},
      {"", 3, ""},
  };
  for (const auto& [content, lines, tail] : cases) {
    EXPECT_EQ(file_tail(dir.write("log", content), lines), tail) << content;
  }
  // Of a long file only its end is read, and the line the window cuts is left out.
  const std::string line(1000, 'x');
  std::string big;
  for (int i = 0; i < 100; ++i) big += line + "\n";
  const std::optional<std::string> all = file_tail(dir.write("big", big), 1000);
  ASSERT_TRUE(all);
  EXPECT_LT(all->size(), 66'000u);
  EXPECT_EQ(all->size() % (line.size() + 1), 0u);
  EXPECT_EQ(file_tail(dir.path() / "missing", 3), std::nullopt);
}

}  // namespace
}  // namespace zarn::main::commands::daemon_control
