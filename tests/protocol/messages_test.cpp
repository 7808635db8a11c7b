#include "protocol/messages.hpp"

#include <gtest/gtest.h>

#include "base/error.hpp"

namespace zarn::protocol {
namespace {

TEST(SocketMessage, OnlyTheToolIsRequired) {
  SocketMessage message = SocketMessage::deserialize(R"({"tool":"index_status"})");
  EXPECT_EQ(message.tool, "index_status");
  EXPECT_FALSE(message.id);
  EXPECT_TRUE(message.params.is_null());
  EXPECT_FALSE(message.stream);

  message =
      SocketMessage::deserialize(R"({"id":7,"tool":"t","params":{"a":1},"stream":true,"session_id":"s"})");
  EXPECT_EQ(message.id, 7u);
  EXPECT_EQ(message.params, Json({{"a", 1}}));
  EXPECT_TRUE(message.stream);
  EXPECT_EQ(message.session_id, "s");
}

TEST(SocketMessage, MalformedRequestsFailWithTheReason) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"nope", "parse error"},
      {"[1]", "expected a request object"},
      {R"({"params":{}})", "missing field `tool`"},
      {R"({"tool":5})", "invalid type for `tool`"},
      {R"({"tool":"t","id":-1})", "invalid type for `id`"},
      {R"({"tool":"t","stream":"true"})", "invalid type for `stream`"},
      {R"({"tool":"t","id":1e999})", "number overflow"},
  };
  for (const auto& [line, reason] : cases) {
    try {
      SocketMessage::deserialize(line);
      ADD_FAILURE() << line;
    } catch (const Error& error) {
      EXPECT_NE(std::string(error.message()).find(reason), std::string::npos)
          << line << ": " << error.message();
    }
  }
}

TEST(SocketReply, LinesPutTheTypeFirstAndSortNestedKeys) {
  EXPECT_EQ(reply_to_line(SocketReply::response(Json{{"z", 1}, {"a", 2}})),
            R"({"type":"response","result":{"a":2,"z":1}})");
  EXPECT_EQ(reply_to_line(SocketReply::error("bad \"x\"\n")), R"({"type":"error","message":"bad \"x\"\n"})");
  EXPECT_EQ(reply_to_value(SocketReply::error("e")), Json({{"message", "e"}, {"type", "error"}}));
}

}  // namespace
}  // namespace zarn::protocol
