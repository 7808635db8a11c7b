#include "platform/process.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "support/sandbox.hpp"

namespace zarn::platform {
namespace {

using namespace std::chrono_literals;

Command sh(std::string script) {
  return Command{{"/bin/sh", "-c", std::move(script)}};
}

std::string status_line(const std::string& status, std::string_view name) {
  std::istringstream in(status);
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with(name)) return line.substr(name.size());
  }
  return {};
}

TEST(Process, CapturesBothStreamsAndTheExitCode) {
  ProcessResult r = run(sh("printf out; printf err >&2; exit 3"));
  EXPECT_EQ(r.out, "out");
  EXPECT_EQ(r.err, "err");
  EXPECT_EQ(r.exit_code, 3);
  EXPECT_FALSE(r.signal);
  EXPECT_FALSE(r.success());
  EXPECT_EQ(r.status_text(), "exited with 3");
}

TEST(Process, FeedsInputWhileDrainingBothPipes) {
  // tee copies its input to both pipes at once: a runner that reads them one after the other, or writes all
  // input before reading, stalls here.
  std::string input(4 << 20, 'x');
  for (size_t i = 0; i < input.size(); i += 4099) input[i] = '\n';
  ProcessResult r = run(Command{{"tee", "/dev/stderr"}}, RunOptions{.input = input, .timeout = 30s});
  ASSERT_TRUE(r.success()) << r.status_text();
  EXPECT_EQ(r.out.size(), input.size());
  EXPECT_TRUE(r.out == input && r.err == input);
}

TEST(Process, StandardInputIsDevNullUnlessGiven) {
  EXPECT_EQ(run(Command{{"readlink", "/proc/self/fd/0"}}).out, "/dev/null\n");
  EXPECT_EQ(run(Command{{"cat"}}, RunOptions{.input = "given"}).out, "given");
}

TEST(Process, DeadlineKillsTheWholeGroup) {
  auto start = Clock::now();
  // The background sleep holds the pipes open; only killing the group ends the wait.
  ProcessResult r = run(sh("sleep 30 & sleep 30"), RunOptions{.timeout = 200ms});
  EXPECT_LT(Clock::now() - start, 5s);
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.signal, SIGKILL);
  EXPECT_FALSE(r.success());
  EXPECT_EQ(r.status_text(), "timed out");
}

TEST(Process, ReturnsSoonAfterTheChildEndsThoughADescendantHoldsThePipes) {
  auto start = Clock::now();
  ProcessResult r = run(sh("(sleep 3 &); echo done"));
  EXPECT_LT(Clock::now() - start, 2s);
  EXPECT_EQ(r.out, "done\n");
  EXPECT_EQ(r.exit_code, 0);
}

TEST(Process, EnvironmentAndWorkingFolder) {
  testing::TempDir dir;
  setenv("ZARN_TEST_DROPPED", "still here", 1);
  setenv("ZARN_TEST_REPLACED", "old", 1);
  Command c =
      sh(R"(printf '%s|%s|%s|' "$ZARN_TEST_ADDED" "$ZARN_TEST_REPLACED" "${ZARN_TEST_DROPPED-unset}"; pwd)");
  c.cwd = dir.path();
  c.set_env = {{"ZARN_TEST_ADDED", "a=b"}, {"ZARN_TEST_REPLACED", "new"}};
  c.unset_env = {"ZARN_TEST_DROPPED"};
  EXPECT_EQ(run(c).out, "a=b|new|unset|" + dir.path().string() + "\n");
  unsetenv("ZARN_TEST_DROPPED");
  unsetenv("ZARN_TEST_REPLACED");
}

TEST(Process, ChildStartsWithDefaultSignalsAndNoneOfOurDescriptors) {
  auto old_pipe = signal(SIGPIPE, SIG_IGN);
  sigset_t block, old_mask;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &block, &old_mask);
  Pipe ours = make_pipe();

  std::string status = run(Command{{"cat", "/proc/self/status"}}).out;
  std::string fds = run(Command{{"ls", "-l", "/proc/self/fd/"}}).out;

  pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
  signal(SIGPIPE, old_pipe);
  EXPECT_EQ(status_line(status, "SigBlk:\t"), "0000000000000000");
  unsigned long ignored = std::stoul(status_line(status, "SigIgn:\t"), nullptr, 16);
  EXPECT_EQ(ignored & (1ul << (SIGPIPE - 1)), 0u);
  struct stat info {};
  ASSERT_EQ(fstat(ours.read.get(), &info), 0);
  EXPECT_EQ(fds.find("pipe:[" + std::to_string(info.st_ino) + "]"), std::string::npos) << fds;
}

TEST(Process, OutputBeyondTheLimitIsDropped) {
  ProcessResult r = run(Command{{"head", "-c", "1000000", "/dev/zero"}}, RunOptions{.output_limit = 10});
  EXPECT_EQ(r.out.size(), 10u);
  EXPECT_TRUE(r.output_truncated);
  EXPECT_TRUE(r.success());
}

TEST(Process, FailingToStartThrows) {
  EXPECT_THROW(run(Command{{"zarn-no-such-program"}}), Error);
  EXPECT_THROW(run(Command{{"true"}, "/no/such/folder"}), Error);
  EXPECT_THROW(run(Command{}), Error);
}

TEST(Process, ChildProcessSpeaksOverPipes) {
  ChildProcess child = ChildProcess::spawn(Command{{"tr", "a-z", "A-Z"}});
  ASSERT_EQ(write(child.in().get(), "ping\n", 5), 5);
  child.in().reset();
  char buffer[16];
  ssize_t n = read(child.out().get(), buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, n > 0 ? n : 0), "PING\n");
  EXPECT_EQ(child.wait(5s).exit_code, 0);

  ChildProcess stuck = ChildProcess::spawn(Command{{"sleep", "30"}});
  ProcessResult r = stuck.wait(100ms);
  EXPECT_TRUE(r.timed_out);
  EXPECT_EQ(r.signal, SIGKILL);
}

TEST(Process, DetachedChildRunsInItsOwnSession) {
  testing::TempDir dir;
  fs::path log = dir.path() / "daemon.log";
  Pid pid = spawn_detached(Command{{"cat", "/proc/self/stat"}}, log);
  for (auto until = Clock::now() + 5s; is_process_alive(pid) && Clock::now() < until;) {
    std::this_thread::sleep_for(5ms);
  }
  EXPECT_FALSE(is_process_alive(pid));
  std::istringstream stat(dir.read("daemon.log"));
  std::string field[6];
  for (auto& f : field) stat >> f;
  EXPECT_EQ(field[0], std::to_string(pid));
  EXPECT_EQ(field[5], std::to_string(pid));  // the session's leader

  Pid sleeper = spawn_detached(Command{{"sleep", "30"}});
  EXPECT_TRUE(is_process_alive(sleeper));
  EXPECT_TRUE(terminate(sleeper, 2s));
  EXPECT_FALSE(is_process_alive(sleeper));
}

}  // namespace
}  // namespace zarn::platform
