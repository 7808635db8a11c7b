#include "protocol/messages.hpp"

#include "base/error.hpp"

namespace zarn::protocol {
namespace {

std::string_view type_name(const Json& value) {
  return value.is_number_unsigned() ? "an unsigned integer" : value.type_name();
}

[[noreturn]] void mistyped(std::string_view key, const Json& value, std::string_view expected) {
  throw Error::format("invalid type for `{}`: {}, expected {}", key, type_name(value), expected);
}

// The member, or none when it is absent or null.
const Json* optional_member(const Json& object, std::string_view key) {
  auto it = object.find(key);
  return it == object.end() || it->is_null() ? nullptr : &*it;
}

}  // namespace

SocketMessage SocketMessage::deserialize(std::string_view line) {
  Json value = json::parse(line);
  if (!value.is_object())
    throw Error::format("invalid type: {}, expected a request object", value.type_name());
  SocketMessage message;
  const Json& tool = json::required(value, "tool");
  if (!tool.is_string()) mistyped("tool", tool, "a string");
  message.tool = tool.get<std::string>();
  if (const Json* id = optional_member(value, "id")) {
    if (!id->is_number_unsigned()) mistyped("id", *id, "an unsigned integer");
    message.id = id->get<uint64_t>();
  }
  if (auto params = value.find("params"); params != value.end()) message.params = std::move(*params);
  if (const Json* stream = optional_member(value, "stream")) {
    if (!stream->is_boolean()) mistyped("stream", *stream, "a boolean");
    message.stream = stream->get<bool>();
  }
  if (const Json* session = optional_member(value, "session_id")) {
    if (!session->is_string()) mistyped("session_id", *session, "a string");
    message.session_id = session->get<std::string>();
  }
  return message;
}

std::string reply_to_line(const SocketReply& reply) {
  if (reply.is_error()) return R"({"type":"error","message":)" + json::compact(Json(reply.message)) + "}";
  return R"({"type":"response","result":)" + json::compact(reply.result) + "}";
}

Json reply_to_value(const SocketReply& reply) {
  if (reply.is_error()) return {{"type", "error"}, {"message", reply.message}};
  return {{"type", "response"}, {"result", reply.result}};
}

}  // namespace zarn::protocol
