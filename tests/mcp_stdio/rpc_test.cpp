// The JSON-RPC side: which lines get which answer, the response line's member order, and tool outcomes
// turned into MCP content.

#include "mcp_stdio/rpc.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mcp_stdio/loop.hpp"

namespace zarn::mcp_stdio {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

// The answer line, or "" when nothing is written. Tools echo their name and arguments.
std::string answer(std::string_view line) {
  const ToolRunner echo = [](std::string_view tool, const Json& arguments) -> ToolOutcome {
    if (tool == "fails") return Error("a cause").context("the tool's message");  // only the outermost shows
    return Json{{"tool", tool}, {"arguments", arguments}};
  };
  std::optional<JsonRpcResponse> response = handle_line(line, echo);
  return response ? response_line(*response) : "";
}

TEST(JsonRpc, NotificationsAndBlankLinesAreNeverAnswered) {
  for (std::string_view line : {"", " \t ", R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
                                R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{}})",
                                R"({"jsonrpc":"2.0","method":"ping","id":null})",
                                R"({"jsonrpc":"2.0","method":"tools/call","params":{"name":"fails"}})"}) {
    EXPECT_EQ(answer(line), "") << line;
  }
}

TEST(JsonRpc, MethodsAnswerWithTheRequestsId) {
  struct Case {
    std::string_view line;
    std::string_view expected;
  };
  const Case cases[] = {
      {R"({"jsonrpc":"2.0","id":3,"method":"ping"})", R"({"jsonrpc":"2.0","id":3,"result":{}})"},
      {R"({"id":0,"method":"ping","jsonrpc":"2.0","extra":1})", R"({"jsonrpc":"2.0","id":0,"result":{}})"},
      {R"({"jsonrpc":"2.0","id":7,"method":"notifications/initialized"})",
       R"({"jsonrpc":"2.0","id":7,"result":{}})"},
      {R"({"jsonrpc":"2.0","id":"abc","method":"Ping"})",
       R"({"jsonrpc":"2.0","id":"abc","error":{"code":-32601,"message":"Method not found: Ping"}})"},
      {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"1999"}})",
       R"({"jsonrpc":"2.0","id":1,"result":{"capabilities":{"tools":{}},"protocolVersion":"2024-11-05",)"
       R"("serverInfo":{"name":"zarn","version":"3.2.0"}}})"},
      {R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"x","arguments":{"b":1,"a":2}}})",
       R"({"jsonrpc":"2.0","id":2,"result":{"content":[{"text":"{\"arguments\":{\"a\":2,\"b\":1},)"
       R"(\"tool\":\"x\"}","type":"text"}]}})"},
      {R"({"jsonrpc":"2.0","id":4,"method":"tools/call"})",
       R"({"jsonrpc":"2.0","id":4,"result":{"content":[{"text":"{\"arguments\":null,\"tool\":\"\"}",)"
       R"("type":"text"}]}})"},
      {R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":"fails"}})",
       R"({"jsonrpc":"2.0","id":5,"result":{"content":[{"text":"the tool's message","type":"text"}],)"
       R"("isError":true}})"},
  };
  for (const Case& c : cases) EXPECT_EQ(answer(c.line), c.expected) << c.line;
}

TEST(JsonRpc, UnreadableLinesGetAParseErrorWithANullId) {
  for (std::string_view line : {"{}", "nope", R"({"jsonrpc":"2.0","method":5,"id":1})",
                                R"({"jsonrpc":"2.0","method":"ping","method":"ping","id":1})", "[1]"}) {
    const std::string reply = answer(line);
    EXPECT_THAT(reply,
                StartsWith(R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error: )"))
        << line;
  }
  EXPECT_THAT(answer("{}"), HasSubstr("jsonrpc"));
}

TEST(ToolResults, SkeletonEntriesBecomeMarkdownGroupedByFile) {
  const Json entries =
      Json::parse(R"j([{"file_path":"a.py","skeleton":"def f()"},{"file_path":"b.py","skeleton":"class B"},)j"
                  R"j({"file_path":"a.py","skeleton":"def g()"}])j");
  EXPECT_EQ(tool_result_text("get_skeleton", entries),
            "# File Skeletons\n> 2 file(s), 3 symbol(s)\n\n"
            "## `a.py` — 2 symbol(s)\n\n```\ndef f()\n\ndef g()\n```\n\n"
            "## `b.py` — 1 symbol(s)\n\n```\nclass B\n```\n\n");
  EXPECT_EQ(tool_result_text("get_skeleton", Json::array()),
            "*No skeleton data — files may not be indexed yet. Run `index_status` to check.*");
  const Json odd = Json::parse(R"([{"file_path":"a.py"}])");
  EXPECT_EQ(tool_result_text("get_skeleton", odd), R"([{"file_path":"a.py"}])");
  EXPECT_EQ(tool_result_text("get_file_symbols", entries), json::compact(entries));
  EXPECT_EQ(tool_result_text("run_pipeline", "plain text"), "plain text");
}

}  // namespace
}  // namespace zarn::mcp_stdio
