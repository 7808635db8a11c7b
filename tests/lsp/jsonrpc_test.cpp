// The framing of the server's output, and the client against a scripted server: ids, replies and errors,
// the server's own requests, the notification queue, deadlines, and a server that goes away.

#include "lsp/jsonrpc.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "base/error.hpp"
#include "lsp/scripted_server.hpp"
#include "platform/process.hpp"
#include "support/env_override.hpp"

namespace zarn::lsp {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using zarn::testing::EnvOverride;

std::string frame(std::string_view header, std::string_view body) {
  return std::string(header) + std::string(body);
}

struct Read {
  std::optional<Json> message;
  std::optional<std::string> failure;
};

Read read_one(const std::string& bytes) {
  FrameReader reader;
  reader.feed(bytes);
  Read read{reader.next(), reader.failure()};
  return read;
}

TEST(LspFrames, ReadsTheLengthHowEverItIsWritten) {
  const std::string_view headers[] = {
      "Content-Length: 7\r\n\r\n",
      "content-length:7\r\n\r\n",
      "Content-Length : +7\r\n\r\n",
      "Content-Type: application/vscode-jsonrpc; charset=utf-8\r\nContent-Length: 7\r\n\r\n",
  };
  for (std::string_view header : headers) {
    const Read read = read_one(frame(header, R"({"a":1})"));
    ASSERT_TRUE(read.message) << header << read.failure.value_or("");
    EXPECT_EQ((*read.message)["a"], 1);
  }
}

TEST(LspFrames, ABrokenFrameEndsTheStream) {
  struct Case {
    std::string bytes;
    std::string_view failure;
  };
  const Case cases[] = {
      {frame("garbage\r\nContent-Length: 2\r\n\r\n", "{}"), "missing Content-Length"},
      {frame("Content-Length: 2x\r\n\r\n", "{}"), "missing Content-Length"},
      {frame("Content-Length: 5\r\n\r\n", "{nope"), "LSP body is not JSON"},
      {std::string(kMaxHeaderBytes, 'x'), "LSP header too large"},
      {frame("Content-Length: 999999999999\r\n\r\n", ""), "LSP body too large"},
  };
  for (const Case& c : cases) {
    FrameReader reader;
    reader.feed(c.bytes);
    reader.feed(frame("Content-Length: 2\r\n\r\n", "{}"));  // nothing after a broken frame is read
    EXPECT_FALSE(reader.next()) << c.failure;
    EXPECT_EQ(reader.failure(), c.failure);
  }
}

TEST(LspFrames, TakesTheLongestHeaderAndWaitsForWholeFrames) {
  const std::string length = "Content-Length: 2\r\n";
  const std::string padding = "X-Pad: " + std::string(kMaxHeaderBytes - length.size() - 7 - 4, 'p') + "\r\n";
  const std::string longest = length + padding + "\r\n";
  ASSERT_EQ(longest.size(), kMaxHeaderBytes);
  EXPECT_TRUE(read_one(longest + "{}").message);

  FrameReader reader;
  const std::string whole =
      frame("Content-Length: 7\r\n\r\n", R"({"a":1})") + frame("Content-Length: 2\r\n\r\n", "[]");
  for (char byte : whole.substr(0, whole.size() - 1)) reader.feed(std::string_view(&byte, 1));
  EXPECT_TRUE(reader.next());
  EXPECT_FALSE(reader.next());
  reader.feed("]");
  EXPECT_EQ(reader.next(), Json::array());
  EXPECT_FALSE(reader.failure());
}

TEST(LspFrames, WritesOneCompactFrame) {
  EXPECT_EQ(frame_message(Json{{"method", "m"}, {"id", 1}}),
            "Content-Length: 21\r\n\r\n{\"id\":1,\"method\":\"m\"}");
}

class LspClientTest : public ::testing::Test {
protected:
  LspClient client_ = LspClient::start(fixtures::spawn_scripted_server("hierarchy"));
};

TEST_F(LspClientTest, MatchesRepliesAndReportsErrors) {
  EXPECT_EQ(client_.request("test/reply", {{"members", {{"result", {{"first", true}}}}}}),
            Json({{"first", true}}));
  EXPECT_EQ(client_.request("test/reply", {{"members", Json::object()}}), nullptr);
  try {
    client_.request("test/reply", {{"members", {{"error", nullptr}, {"result", 1}}}});
    FAIL() << "an error reply must fail";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "LSP test/reply error: null");
  }
  // A late reply to an earlier id is not taken for this request's.
  EXPECT_EQ(client_.request("test/lateReply", nullptr), "fresh");
}

// The server answers the first two only once it has read the third: they must all be in flight at once.
TEST_F(LspClientTest, SendsABatchBeforeAwaitingItsReplies) {
  const auto gathered = client_.request_all(
      "test/gather", {{{"value", 1}}, {{"value", "two"}}, {{"value", 3}, {"last", true}}});
  EXPECT_EQ(gathered, (std::vector<std::optional<Json>>{1, "two", 3}));
  // An error reply is no answer, a null result is one; the rest of the batch stands, and the client stays
  // in step.
  const auto replied = client_.request_all(
      "test/reply", {{{"members", {{"error", {{"code", 1}}}}}}, {{"members", {{"result", nullptr}}}}});
  EXPECT_EQ(replied, (std::vector<std::optional<Json>>{std::nullopt, Json(nullptr)}));
  EXPECT_EQ(client_.request("test/id", nullptr), 6);
}

TEST(LspClientIds, NumbersRequestsFromOne) {
  LspClient client = LspClient::start(fixtures::spawn_scripted_server("hierarchy"));
  EXPECT_EQ(client.request("test/id", nullptr), 1);
  EXPECT_EQ(client.request("test/id", nullptr), 2);
}

TEST_F(LspClientTest, AnswersTheServersOwnRequests) {
  struct Case {
    Json request;
    Json result;
  };
  const Case cases[] = {
      {{{"id", 1}, {"method", "workspace/configuration"}, {"params", {{"items", {1, 2, 3}}}}},
       {nullptr, nullptr, nullptr}},
      {{{"id", 2}, {"method", "workspace/configuration"}, {"params", {{"items", Json::array()}}}}, {nullptr}},
      {{{"id", -4}, {"method", "client/registerCapability"}, {"params", nullptr}}, nullptr},
      // A text id is answered too: a server waiting for it would otherwise stall.
      {{{"id", "abc"}, {"method", "window/workDoneProgress/create"}}, nullptr},
  };
  for (const Case& c : cases) {
    Json request = c.request;
    request["jsonrpc"] = "2.0";
    const Json echoed = client_.request("test/serverRequest", {{"request", request}});
    EXPECT_EQ(echoed, Json({{"id", c.request["id"]}, {"jsonrpc", "2.0"}, {"result", c.result}})) << c.request;
  }
}

TEST_F(LspClientTest, KeepsTheNewestNotifications) {
  EXPECT_EQ(client_.request("test/notify", {{"count", 4098}, {"method", "window/logMessage"}}), 4098);
  EXPECT_EQ(client_.queued_notifications(), kMaxQueuedNotifications);

  client_.request("test/notify", {{"count", 2}, {"method", "$/progress"}});
  EXPECT_TRUE(client_.wait_for_notification("$/progress", 0ms));
  EXPECT_EQ(client_.queued_notifications(), 1u);  // the one behind it stays
  EXPECT_FALSE(client_.wait_for_notification("workspace/projectInitializationComplete", 50ms));
  EXPECT_EQ(client_.queued_notifications(), 0u);
}

TEST_F(LspClientTest, ARequestWaitsOnlyItsBudget) {
  for (const char* unreadable : {"soon", ""}) {
    EnvOverride budget("ZARN_LSP_REQ_TIMEOUT_MS", unreadable);
    EXPECT_EQ(request_budget(), kDefaultRequestBudget);
  }
  {
    EnvOverride budget("ZARN_LSP_REQ_TIMEOUT_MS", "200");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(
        {
          try {
            client_.request("test/silence", nullptr);
          } catch (const Error& e) {
            EXPECT_STREQ(e.what(), "LSP test/silence timed out / closed");
            throw;
          }
        },
        Error);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
  }
  // The next request, under the default budget: a loaded machine may answer later than 200 ms.
  EXPECT_EQ(client_.request("test/reply", {{"members", {{"result", 2}}}}), 2);  // still in step
}

TEST_F(LspClientTest, FailsAtOnceOnceTheServerHasGone) {
  for (const char* way : {"test/exit", "test/junk"}) {
    LspClient client = LspClient::start(fixtures::spawn_scripted_server("hierarchy"));
    EXPECT_THROW(client.request(way, nullptr), Error);
    EXPECT_TRUE(client.server_gone()) << way;
    // With the default budget of a minute, a request that waited would stall the test.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(client.request("textDocument/documentSymbol", nullptr), Error);
    EXPECT_FALSE(client.wait_for_notification("$/progress", 60s));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << way;
  }
}

// A server that writes before it reads would block on a full pipe while we block on ours; the client
// reads while it writes, and gives up writing to one that reads nothing once the budget is spent.
TEST(LspClientPipes, NeitherSideStallsTheOther) {
  const std::string text(1 << 20, 'a');
  const Json document{{"textDocument", {{"uri", "file:///big.py"}, {"text", text}}}};
  LspClient chatty = LspClient::start(fixtures::spawn_scripted_server("chatty"));
  chatty.request("initialize", Json::object());
  chatty.notify("textDocument/didOpen", document);
  EXPECT_EQ(chatty.request("test/id", nullptr), 2);
  EXPECT_EQ(chatty.queued_notifications(), 3000u);

  LspClient stuck = LspClient::start(fixtures::spawn_scripted_server("stuck"));
  stuck.request("initialize", Json::object());
  // The short budget only for the write: a loaded machine may take longer than that to start the server.
  EnvOverride budget("ZARN_LSP_REQ_TIMEOUT_MS", "300");
  const auto start = std::chrono::steady_clock::now();
  try {
    stuck.notify("textDocument/didOpen", document);
    FAIL() << "a write nobody reads must end";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "timed out writing to the language server");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST(LspClientShutdown, KillsAServerThatWillNotGoAndAllItStarted) {
  LspClient client = LspClient::start(fixtures::spawn_scripted_server("deaf"));
  const auto helper = client.request("test/spawn", nullptr).get<platform::Pid>();
  ASSERT_TRUE(platform::is_process_alive(helper));
  const auto start = std::chrono::steady_clock::now();
  client.shutdown();
  EXPECT_LT(std::chrono::steady_clock::now() - start, kShutdownBudget + 1s);
  // The signal has gone to the whole group; the helper, not our child, dies a moment later.
  const auto gone_by = std::chrono::steady_clock::now() + 2s;
  while (platform::is_process_alive(helper) && std::chrono::steady_clock::now() < gone_by) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_FALSE(platform::is_process_alive(helper));
  EXPECT_THROW(client.request("test/id", nullptr), Error);
}

}  // namespace
}  // namespace zarn::lsp
