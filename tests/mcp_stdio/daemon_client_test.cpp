// The daemon client against a stand-in daemon that answers each connection with one canned line: the
// request as sent, how replies become results or errors, and a socket where no daemon listens.

#include "mcp_stdio/daemon_client.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "base/json.hpp"
#include "platform/line_reader.hpp"
#include "platform/local_socket.hpp"
#include "support/sandbox.hpp"

namespace zarn::mcp_stdio {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

// Accepts one connection, keeps the request line it read and answers with `reply`.
class OneShotDaemon {
public:
  OneShotDaemon(fs::path socket, std::string reply)
      : listener_(platform::listen_local(socket)), thread_([this, reply = std::move(reply)] {
          std::optional<platform::Fd> peer =
              platform::accept_connection(listener_, platform::deadline_after(5s));
          if (!peer) return;
          platform::LineReader reader(peer->get());
          reader.read_line(request_, platform::deadline_after(5s));
          platform::write_all(peer->get(), reply, platform::deadline_after(5s));
        }) {}
  ~OneShotDaemon() {
    if (thread_.joinable()) thread_.join();
  }
  std::string request() {
    thread_.join();
    return request_;
  }

private:
  platform::Fd listener_;
  std::string request_;
  std::thread thread_;
};

class DaemonClient : public ::testing::Test {
protected:
  testing::TempDir dir;
  fs::path socket = dir.path() / "run" / "zarn-test.sock";
};

TEST_F(DaemonClient, SendsOneSortedRequestLineAndReturnsTheResult) {
  OneShotDaemon daemon(socket, "{\"type\":\"response\",\"result\":{\"n\":1}}\n");
  EXPECT_EQ(call_daemon(socket, "index_status", "s-1", Json{{"z", 1}, {"a", 2}}), Json({{"n", 1}}));
  EXPECT_EQ(daemon.request(), R"({"id":1,"params":{"a":2,"z":1},"session_id":"s-1","tool":"index_status"})");
}

TEST_F(DaemonClient, RepliesBecomeResultsOrTheDaemonsMessage) {
  struct Case {
    std::string reply;
    std::optional<Json> result;
    std::string error;
  };
  const Case cases[] = {
      {R"({"type":"response","result":"text"})", Json("text"), ""},
      {R"({"type":"response"})", Json(nullptr), ""},
      {R"([1,2])", Json(nullptr), ""},
      {R"({"type":"error","message":"Request error for tool x: boom"})", std::nullopt,
       "Request error for tool x: boom"},
      {R"({"type":"error"})", std::nullopt, "Unknown daemon error"},
      {"", std::nullopt, ""},  // closed without a reply: the JSON reader's message
  };
  for (const Case& c : cases) {
    OneShotDaemon daemon(socket, c.reply.empty() ? c.reply : c.reply + "\n");
    try {
      Json result = call_daemon(socket, "index_status", "s", nullptr);
      EXPECT_EQ(std::optional<Json>(result), c.result) << c.reply;
    } catch (const Error& e) {
      EXPECT_FALSE(c.result) << c.reply << ": " << e.message();
      if (!c.error.empty()) {
        EXPECT_EQ(e.message(), c.error);
      }
    }
  }
}

TEST_F(DaemonClient, NoDaemonFailsAtOnceWithTheConnectText) {
  const auto started = std::chrono::steady_clock::now();
  try {
    call_daemon_new_session(socket, "index_status", nullptr);
    FAIL() << "a call without a daemon succeeded";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "Cannot connect to daemon. Is it running?");
    EXPECT_THAT(e.report(), HasSubstr(socket.string()));
  }
  EXPECT_LT(std::chrono::steady_clock::now() - started, 500ms) << "waited for a daemon that is not there";
}

TEST_F(DaemonClient, ACallRacedAgainstADeadlineEndsWithoutAResultWhenTheDeadlinePasses) {
  // A listener that never accepts: the connection lands in its backlog and no reply ever comes.
  const fs::path silent_socket = dir.path() / "run" / "zarn-silent.sock";
  const platform::Fd silent = platform::listen_local(silent_socket);
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(
      call_daemon_before(silent_socket, "prompt_hint", "internal-hook", Json::object(), started + 300ms),
      std::nullopt);
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_GE(waited, 300ms);
  EXPECT_LT(waited, 3s) << "waited past the deadline";

  OneShotDaemon daemon(socket, "{\"type\":\"response\",\"result\":{\"hint\":\"h\"}}\n");
  EXPECT_EQ(call_daemon_before(socket, "prompt_hint", "internal-hook", Json::object(),
                               std::chrono::steady_clock::now() + 5s),
            Json({{"hint", "h"}}));
  EXPECT_EQ(daemon.request(), R"({"id":1,"params":{},"session_id":"internal-hook","tool":"prompt_hint"})");

  // A failure before the deadline is the failure, not a time-out.
  const fs::path nobody = dir.path() / "run" / "zarn-nobody.sock";
  try {
    call_daemon_before(nobody, "prompt_hint", "s", Json::object(), std::chrono::steady_clock::now() + 5s);
    FAIL() << "a call without a daemon succeeded";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "Cannot connect to daemon. Is it running?");
  }
}

TEST(DaemonDeadlines, NamesMatchWholeAndTheTimeoutTextNamesTheTool) {
  EXPECT_EQ(reply_deadline("verify_done"), 120s);
  EXPECT_EQ(reply_deadline("run_pipeline"), 90s);
  EXPECT_EQ(reply_deadline("get_context_capsule"), 90s);
  EXPECT_EQ(reply_deadline("run_pipeline_x"), 30s);
  EXPECT_THAT(
      daemon_timeout_message("verify_done", 120),
      HasSubstr("for tool 'verify_done' after 120s. The daemon accepted the request and keeps processing "
                "it (a client that stops waiting does not cancel it); call verify_done once more"));
  EXPECT_THAT(daemon_timeout_message("get_skeleton", 30), ::testing::EndsWith("does not cancel it)."));
}

}  // namespace
}  // namespace zarn::mcp_stdio
