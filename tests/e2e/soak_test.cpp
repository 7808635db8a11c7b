// A daemon under load: queries through its socket, the command line and `mcp` (through the daemon, or
// in-process while none runs), edits, name clashes, branch switches and `kill -9` at random moments, each
// time started again. At the end the index passes its integrity checks, holds the files, nodes and edges
// that a fresh index of the tree holds, and keeps every observation that the memory tool said it saved.
// Bounded in rounds and seconds; the seed is printed, so that a failing schedule can be run again.

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/json.hpp"
#include "base/text.hpp"
#include "db/sqlite/connection.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "protocol/client.hpp"
#include "support/env_override.hpp"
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
using testing::GitRepo;
using testing::IndexContent;

constexpr uint32_t kSeed = 20261229;
constexpr int kRounds = 6;
constexpr auto kSoakLimit = 40s;  // the rounds stop early when this has passed
constexpr int kMinRunMs = 200;    // how long a daemon runs before its kill -9
constexpr int kMaxRunMs = 1500;

using testing::eventually;

class Daemon {
public:
  Daemon(const fs::path& root, const fs::path& log)
      : root_(root),
        log_(log),
        child_(platform::ChildProcess::spawn(
            platform::Command{{ZARN_CORE_BINARY, "daemon", "--workspace", root.string()}, root, {}, {}},
            log)) {}
  bool ready() {
    return eventually(
        [&] {
          return platform::read_file(root_ / ".zarn/daemon.pid") == std::to_string(child_.pid()) &&
                 log().find("watching for changes") != std::string::npos;
        },
        30s);
  }
  void kill_hard() {
    kill(child_.pid(), SIGKILL);
    child_.wait(10s);
  }
  int stop() {
    kill(child_.pid(), SIGTERM);
    return child_.wait(30s).exit_code.value_or(-1);
  }
  std::string log() const { return platform::read_file(log_).value_or(""); }

private:
  fs::path root_;
  fs::path log_;
  platform::ChildProcess child_;
};

// The observations whose save was answered with success, by their unique words.
class Acknowledged {
public:
  void add(std::string word) {
    std::lock_guard lock(mutex_);
    words_.push_back(std::move(word));
  }
  std::vector<std::string> words() const {
    std::lock_guard lock(mutex_);
    return words_;
  }

private:
  mutable std::mutex mutex_;
  std::vector<std::string> words_;
};

// One of the load's threads: it repeats `step` with its own random numbers until told to stop.
template <typename Step>
std::jthread load(uint32_t seed, Step step) {
  return std::jthread([seed, step](std::stop_token stop) mutable {
    std::mt19937 random(seed);
    for (int n = 0; !stop.stop_requested(); ++n) step(random, n);
  });
}

std::string mcp_input(std::string_view word) {
  Json call = {
      {"jsonrpc", "2.0"},
      {"id", 2},
      {"method", "tools/call"},
      {"params",
       {{"name", "save_observation"},
        {"arguments", {{"content", fmt::format("Soak marker {} noted", word)}, {"type", "insight"}}}}}};
  return "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"initialize\",\"params\":{}}\n" + json::compact(call) +
         "\n";
}

// Whether the reply to request 2 says that the observation was saved.
bool mcp_saved(const std::string& out) {
  for (std::string_view line : text::split(out, '\n')) {
    std::optional<Json> reply = json::try_parse(line);
    if (!reply || !reply->is_object() || reply->value("id", Json()) != Json(2)) continue;
    const Json& result = reply->value("result", Json());
    return result.is_object() && !result.value("isError", false) &&
           json::compact(result).find("Observation saved successfully") != std::string::npos;
  }
  return false;
}

std::vector<std::string> stored_observations(const fs::path& root) {
  db::Connection connection({.path = root / ".zarn/index.db", .read_only = true});
  db::Statement rows = connection.prepare_once("SELECT content FROM observations");
  std::vector<std::string> contents;
  while (rows.step()) contents.push_back(rows.text(0));
  return contents;
}

TEST(Soak, KilledAndRestartedUnderLoadTheIndexStaysWholeAndKeepsWhatItAcknowledged) {
  std::cout << "soak seed " << kSeed << "\n";
  std::mt19937 random(kSeed);
  GitRepo repo;
  for (int i = 0; i < 12; ++i) {
    repo.write(fmt::format("src/m{}.py", i), fmt::format("def helper_{}(x):\n    return x + {}\n", i, i));
  }
  std::string calls;
  for (int i = 0; i < 12; ++i) calls += fmt::format("def call_{0}(x):\n    return helper_{0}(x)\n\n", i);
  repo.write("src/calls.py", calls);
  repo.commit("first");
  repo.git({"checkout", "-q", "-b", "other"});
  for (int i = 0; i < 40; ++i) {
    repo.write(fmt::format("other/o{}.py", i), fmt::format("def other_{}():\n    return {}\n", i, i));
  }
  repo.write("src/m0.py", "def helper_0(x, y):\n    return x + y\n");
  repo.commit("other");
  repo.checkout("main");
  const fs::path root = fs::canonical(repo.path());
  const fs::path endpoint = utils::daemon_pipe_name(root);
  const testing::EnvOverride core("ZARN_CORE", ZARN_CORE_BINARY);  // for the git hooks the daemon installs
  testing::TempDir logs;
  Acknowledged acknowledged;

  std::vector<std::jthread> threads;
  threads.push_back(load(random(), [&](std::mt19937& r, int n) {
    const std::string word = fmt::format("socketmark{}x{}", n, r() % 1000);
    Json request = {{"tool", "save_observation"},
                    {"params", {{"content", fmt::format("Soak marker {} noted", word)}}},
                    {"session_id", "soak-socket"}};
    if (n % 2 == 1)
      request = {{"tool", n % 4 == 1 ? "index_status" : "get_skeleton"}, {"params", {{"file", "src/m1.py"}}}};
    try {
      const protocol::SocketReply reply =
          protocol::parse_reply(protocol::exchange_line(endpoint, json::compact(request), 1s, 5s));
      if (n % 2 == 0 && !reply.is_error()) acknowledged.add(word);
    } catch (const std::exception&) {
      std::this_thread::sleep_for(20ms);  // no daemon just now
    }
  }));
  threads.push_back(load(random(), [&](std::mt19937& r, int) {
    const std::vector<std::string> args =
        r() % 2 ? std::vector<std::string>{"search", fmt::format("helper_{}", r() % 12)}
                : std::vector<std::string>{"index", "--status"};
    testing::zarn_run({.args = args, .cwd = root, .timeout = 30s});
  }));
  threads.push_back(load(random(), [&](std::mt19937& r, int n) {
    const std::string word = fmt::format("mcpmark{}x{}", n, r() % 1000);
    const testing::ZarnResult result =
        testing::zarn_run({.args = {"mcp"}, .input = mcp_input(word), .cwd = root, .timeout = 30s});
    if (mcp_saved(result.out)) acknowledged.add(word);
  }));
  threads.push_back(load(random(), [&](std::mt19937& r, int n) {
    const std::string file = fmt::format("scratch/s{}.py", r() % 8);
    switch (r() % 5) {
      case 0:
        fs::remove(root / file);
        break;
      case 1:
        try {
          repo.git({"checkout", "-q", n % 2 ? "other" : "main"});
        } catch (const std::exception&) {
        }
        break;
      case 2:  // a second definition of a name that src/calls.py calls
        repo.write(file, fmt::format("def helper_{}(x):\n    return x\n", r() % 12));
        break;
      default:
        repo.write(file, fmt::format("def scratch_{}():\n    return helper_{}(1)\n", n, r() % 12));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(r() % 100));
  }));

  const auto soak_end = std::chrono::steady_clock::now() + kSoakLimit;
  for (int round = 0; round < kRounds && std::chrono::steady_clock::now() < soak_end; ++round) {
    Daemon daemon(root, logs.path() / fmt::format("daemon{}.log", round));
    ASSERT_TRUE(daemon.ready()) << "round " << round << "\n" << daemon.log();
    std::this_thread::sleep_for(std::chrono::milliseconds(kMinRunMs + random() % (kMaxRunMs - kMinRunMs)));
    daemon.kill_hard();
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 500));  // `mcp` runs in-process now
  }
  threads.clear();  // stops and joins the load

  Daemon last(root, logs.path() / "last.log");
  ASSERT_TRUE(last.ready()) << last.log();
  const IndexContent expected = testing::fresh_index_of(root);
  IndexContent actual;
  const bool follows = eventually(
      [&] {
        try {
          actual = testing::read_index(root);
        } catch (const std::exception&) {
          return false;
        }
        return actual == expected;
      },
      60s);
  EXPECT_TRUE(follows) << text::join(testing::drift(actual, expected), "\n") << "\n" << last.log();
  EXPECT_EQ(last.stop(), 0) << last.log();

  EXPECT_EQ(testing::index_integrity(root), "ok");
  const std::vector<std::string> stored = stored_observations(root);
  const std::vector<std::string> words = acknowledged.words();
  EXPECT_FALSE(words.empty()) << "no save was answered: the load did not reach the daemon";
  for (const std::string& word : words) {
    EXPECT_THAT(stored, ::testing::Contains(::testing::HasSubstr(word))) << "acknowledged but lost: " << word;
  }
  std::cout << "soak: " << words.size() << " acknowledged observations\n";
}

}  // namespace
}  // namespace zarn
