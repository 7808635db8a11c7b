// `zarn-core setup-agents` as a person runs it: in a terminal, picking agents with the keyboard.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "platform/fs.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using testing::TempDir;
using namespace std::chrono_literals;

constexpr std::string_view kDown = "\x1b[B";
constexpr std::string_view kShowCursor = "\x1b[?25h";

size_t occurrences(std::string_view text, std::string_view what) {
  size_t count = 0;
  for (size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + 1)) ++count;
  return count;
}

std::string repeat(std::string_view text, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += text;
  return out;
}

// zarn-core on the far side of a pseudo-terminal, in `cwd`.
class PtyRun {
public:
  explicit PtyRun(const fs::path& cwd) {
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (chdir(cwd.c_str()) != 0) _exit(126);
      execl(ZARN_CORE_BINARY, ZARN_CORE_BINARY, "setup-agents", static_cast<char*>(nullptr));
      _exit(127);
    }
    EXPECT_GT(pid_, 0);
  }
  ~PtyRun() {
    if (pid_ > 0 && status_ < 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  // Reads until `text` has been shown; false when it does not come within a few seconds.
  bool wait_for(std::string_view text) {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (shown_.find(text) == std::string::npos) {
      // A quiet moment is no end (a sanitizer build starts slowly): only the deadline or the exit is.
      if (std::chrono::steady_clock::now() > deadline) return false;
      if (!read_some(100) && ended_) return false;
    }
    return true;
  }

  void type(std::string_view keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
  }
  void signal(int number) { kill(pid_, number); }

  // Reads what is left and waits for the end: the exit status, or 128 + the signal that ended it.
  int finish() {
    while (read_some(10000)) {
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }

  // The terminal as the program left it.
  termios settings() const {
    termios now{};
    EXPECT_EQ(tcgetattr(master_, &now), 0);
    return now;
  }

  const std::string& shown() const { return shown_; }

private:
  bool read_some(int wait_ms) {
    pollfd watched{.fd = master_, .events = POLLIN, .revents = 0};
    if (poll(&watched, 1, wait_ms) <= 0) return false;
    char buffer[4096];
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n <= 0) {  // EIO once the program has gone
      ended_ = true;
      return false;
    }
    shown_.append(buffer, static_cast<size_t>(n));
    return true;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  bool ended_ = false;
  std::string shown_;
};

bool line_editing_on(const termios& settings) {
  return (settings.c_lflag & ICANON) && (settings.c_lflag & ECHO) && (settings.c_lflag & ISIG);
}

std::vector<std::string> files_below(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) out.push_back(entry.path().string());
  return out;
}

TEST(SetupAgentsCommand, RunTwiceInATerminalLeavesOneBlockAndTheOtherServers) {
  TempDir project;
  project.write("AGENTS.md", "# House rules\n");
  project.write(".cursor/mcp.json", R"({"mcpServers": {"other": {"command": "other-server"}}})");
  for (int run = 0; run < 2; ++run) {
    PtyRun setup(project.path());
    ASSERT_TRUE(setup.wait_for("Friday Code")) << setup.shown();
    // Cursor is the second item and Codex the eighth.
    setup.type(kDown);
    setup.type(" ");
    setup.type(repeat(kDown, 6) + " \r");
    EXPECT_EQ(setup.finish(), 0) << setup.shown();
    EXPECT_THAT(setup.shown(),
                HasSubstr("Select which agents to configure (space to toggle, enter to confirm):"));
    EXPECT_THAT(setup.shown(), HasSubstr("  ✓ Cursor\r\n  ✓ Codex (OpenAI)\r\n"));
    EXPECT_THAT(setup.shown(), HasSubstr("2 agents configured in " + project.path().string()));
    EXPECT_TRUE(line_editing_on(setup.settings()));
  }
  const std::string agents = project.read("AGENTS.md");
  EXPECT_TRUE(agents.starts_with("# House rules\n\n<!-- zarn v3.2.0 -->\n")) << agents;
  EXPECT_EQ(occurrences(agents, "<!-- zarn v3.2.0 -->"), 1u);
  EXPECT_EQ(occurrences(agents, "<!-- /zarn -->"), 1u);
  const Json mcp = json::parse(project.read(".cursor/mcp.json"));
  EXPECT_EQ(mcp["mcpServers"]["other"]["command"], "other-server");
  EXPECT_EQ(mcp["mcpServers"]["zarn"]["command"], fs::canonical(ZARN_CORE_BINARY).string());
  EXPECT_EQ(mcp["mcpServers"]["zarn"]["args"], Json::array({"mcp", "--workspace", project.path().string()}));
}

TEST(SetupAgentsCommand, NothingPickedChangesNothing) {
  TempDir project;
  PtyRun setup(project.path());
  ASSERT_TRUE(setup.wait_for("Friday Code")) << setup.shown();
  setup.type("\r");
  EXPECT_EQ(setup.finish(), 0);
  EXPECT_THAT(setup.shown(), HasSubstr("  No agents selected.\r\n"));
  EXPECT_TRUE(files_below(project.path()).empty());
}

TEST(SetupAgentsCommand, QuittingOrBeingKilledPutsTheTerminalBack) {
  struct Case {
    const char* name;
    std::string keys;
    int signal;
    int status;
  };
  const Case cases[] = {
      {"q", " q", 0, 1},
      {"Esc", " \x1b", 0, 1},
      {"Ctrl-C", " \x03", 0, 1},
      {"SIGTERM", " ", SIGTERM, 128 + SIGTERM},
      {"SIGHUP", " ", SIGHUP, 128 + SIGHUP},
  };
  for (const Case& c : cases) {
    TempDir project;
    PtyRun setup(project.path());
    ASSERT_TRUE(setup.wait_for("Friday Code")) << c.name;
    setup.type(c.keys);
    ASSERT_TRUE(setup.wait_for("[x] Claude Code")) << c.name;
    if (c.signal != 0) setup.signal(c.signal);
    EXPECT_EQ(setup.finish(), c.status) << c.name;
    EXPECT_TRUE(line_editing_on(setup.settings())) << c.name;
    EXPECT_THAT(setup.shown(), HasSubstr(std::string(kShowCursor))) << c.name;
    if (c.signal == 0) {
      EXPECT_THAT(setup.shown(), HasSubstr("cancelled")) << c.name;
    }
    EXPECT_TRUE(files_below(project.path()).empty()) << c.name;
  }
}

TEST(SetupAgentsCommand, WithoutATerminalItSaysSoAndWritesNothing) {
  TempDir project;
  const testing::ZarnResult result = testing::zarn_run({.args = {"setup-agents"}, .cwd = project.path()});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.err, HasSubstr("needs a terminal"));
  EXPECT_EQ(result.out, "");
  EXPECT_TRUE(files_below(project.path()).empty());
}

}  // namespace
}  // namespace zarn
