#include <gtest/gtest.h>
#include <sys/socket.h>

#include <thread>

#include "base/json.hpp"
#include "platform/line_reader.hpp"
#include "platform/local_socket.hpp"
#include "socket_server/fixture.hpp"
#include "socket_server/listener.hpp"
#include "socket_server/wrapper.hpp"

namespace zarn::socket_server {
namespace {

using namespace std::chrono_literals;

// A server on a socket of its own, for the life of the test.
class ServerTest : public ::testing::Test {
protected:
  void SetUp() override {
    listener_ = bind_local_endpoint(socket_path);
    server_ = std::jthread(
        [this](std::stop_token stop) { serve(listener_, workspace.state, Transport::local, stop); });
  }
  void TearDown() override {
    server_.request_stop();
    server_.join();
    flush_bookkeeping();
  }

  platform::Fd connect() { return platform::connect_local(socket_path, 2s).value(); }

  // The reply lines to `requests`, sent in one write; stops after `expected` lines.
  std::vector<Json> exchange(const platform::Fd& socket, std::string_view requests, size_t expected) {
    platform::write_all(socket.get(), requests);
    platform::LineReader reader(socket.get());
    std::vector<Json> replies;
    std::string line;
    while (replies.size() < expected &&
           reader.read_line(line, platform::deadline_after(5s)) == platform::LineReader::Status::ok) {
      replies.push_back(json::parse(line));
    }
    return replies;
  }

  testing::ServedWorkspace workspace;
  zarn::testing::TempDir run_dir;
  fs::path socket_path = run_dir.path() / "run" / "zarn.sock";

private:
  platform::Fd listener_;
  std::jthread server_;
};

TEST_F(ServerTest, EveryRequestLineGetsOneReplyAndTheConnectionGoesOn) {
  platform::Fd socket = connect();
  std::vector<Json> replies = exchange(socket, " \t\r\nnope\r\n{\"tool\":\"no_such_tool\",\"id\":3}\n", 2);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0]["type"], "error");
  EXPECT_TRUE(replies[0]["message"].get<std::string>().starts_with("Invalid JSON: "));
  EXPECT_TRUE(replies[1]["message"].get<std::string>().starts_with("Unknown tool: no_such_tool "));
  EXPECT_FALSE(replies[1].contains("id"));

  std::string deep = std::string(200, '[') + std::string(200, ']');
  std::string bad_utf8 = "{\"tool\":\"index_status\xff\"}";
  std::string requests = deep + "\n" + bad_utf8 + "\n" + R"({"tool":["x"]})" + "\n" +
                         R"({"tool":"t","id":123456789012345678901234567890})" + "\n" +
                         R"({"tool":"t","params":1e999})" + "\n";
  replies = exchange(socket, requests, 5);
  ASSERT_EQ(replies.size(), 5u);
  for (const Json& reply : replies) EXPECT_EQ(reply["type"], "error") << reply;
  EXPECT_EQ(fs::status(socket_path).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ServerTest, AStreamedRequestForAnotherToolGetsOneFinalLine) {
  platform::Fd socket = connect();
  std::vector<Json> replies = exchange(
      socket, "{\"tool\":\"no_such_tool\",\"stream\":true}\n{\"tool\":\"x\",\"stream\":\"true\"}\n", 2);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0]["type"], "result");
  EXPECT_EQ(replies[0]["id"], 0);
  EXPECT_EQ(replies[0]["response"]["type"], "error");
  EXPECT_EQ(replies[1]["type"], "error");  // a string "true" asks for no stream
}

TEST_F(ServerTest, AStreamedPipelineWithAnUnknownRepositoryGetsTheFailureLineAndTheConnectionGoesOn) {
  workspace.primary_dir.write(".zarn/manifest.json", "{}");  // the index counts as usable
  platform::Fd socket = connect();
  std::vector<Json> replies = exchange(socket,
                                       "{\"tool\":\"run_pipeline\",\"stream\":true,\"id\":7,"
                                       "\"params\":{\"task\":\"x\",\"repos\":[\"web\"]}}\n"
                                       "{\"tool\":\"no_such_tool\"}\n",
                                       2);
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(replies[0]["type"], "result");
  EXPECT_EQ(replies[0]["id"], 7);
  EXPECT_EQ(replies[0]["response"]["type"], "error");
  EXPECT_TRUE(
      replies[0]["response"]["message"].get<std::string>().starts_with("No matching repos for filter"))
      << replies[0];
  EXPECT_EQ(replies[1]["type"], "error");
}

// A client that closes its sending side after its last request, without a line feed, is answered and then
// sees the end of the stream: it may read until the server hangs up.
TEST_F(ServerTest, AHalfClosedClientGetsItsReplyAndTheEnd) {
  platform::Fd socket = connect();
  platform::write_all(socket.get(), R"({"tool":"no_such_tool"})");
  ASSERT_EQ(::shutdown(socket.get(), SHUT_WR), 0);
  platform::LineReader reader(socket.get());
  std::string line;
  ASSERT_EQ(reader.read_line(line, platform::deadline_after(5s)), platform::LineReader::Status::ok);
  EXPECT_TRUE(json::parse(line)["message"].get<std::string>().starts_with("Unknown tool: no_such_tool "));
  EXPECT_EQ(reader.read_line(line, platform::deadline_after(5s)), platform::LineReader::Status::end);
}

TEST_F(ServerTest, ManyClientsAtOnceSomeHangingUpMidReply) {
  constexpr int kClients = 32;
  std::vector<std::jthread> clients;
  std::atomic<int> answered = 0;
  for (int i = 0; i < kClients; ++i) {
    clients.emplace_back([&, i] {
      platform::Fd socket = connect();
      std::string request =
          fmt::format(R"({{"tool":"no_such_tool","session_id":"s{}","params":{{"i":{}}}}})", i % 4, i) + "\n";
      if (i % 3 == 0) {
        platform::write_all(socket.get(), request + request + request);
        return;  // gone before the replies
      }
      if (exchange(socket, request + request, 2).size() == 2) ++answered;
    });
  }
  clients.clear();
  EXPECT_EQ(answered, kClients - (kClients + 2) / 3);
  // The server still answers afterwards.
  platform::Fd socket = connect();
  EXPECT_EQ(exchange(socket, "nope\n", 1).size(), 1u);
}

TEST_F(ServerTest, ASecondServerAtTheSameSocketStandsAside) {
  try {
    bind_local_endpoint(socket_path);
    FAIL();
  } catch (const BindError& error) {
    EXPECT_TRUE(error.already_served);
  }
  zarn::testing::TempDir other;
  fs::path not_a_socket = other.write("run/zarn.sock", "mine");
  fs::permissions(not_a_socket.parent_path(), fs::perms::owner_all);
  try {
    bind_local_endpoint(not_a_socket);
    FAIL();
  } catch (const BindError& error) {
    EXPECT_FALSE(error.already_served);
  }
  EXPECT_EQ(other.read("run/zarn.sock"), "mine");
}

}  // namespace
}  // namespace zarn::socket_server
