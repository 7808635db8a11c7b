#pragma once
// The records of the daemon's line protocol: one request a line, one reply line a request. A request names a
// tool and carries its parameters; a reply is either the tool's result or an error text. Pure values; any
// thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace zarn::protocol {

struct SocketMessage {
  std::optional<uint64_t> id;
  std::string tool;  // the only required member
  Json params;       // null when absent
  bool stream = false;
  std::optional<std::string> session_id;

  // Throws `Error` with the reader's text on malformed JSON or a missing or mistyped member.
  static SocketMessage deserialize(std::string_view line);
};

struct SocketReply {
  enum class Kind : uint8_t { response, error };
  Kind kind = Kind::response;
  Json result;          // of a response
  std::string message;  // of an error

  static SocketReply response(Json result) { return {Kind::response, std::move(result), {}}; }
  static SocketReply error(std::string message) { return {Kind::error, nullptr, std::move(message)}; }
  bool is_error() const { return kind == Kind::error; }
};

// Compact JSON, "type" first: {"type":"response","result":...} or {"type":"error","message":...}.
std::string reply_to_line(const SocketReply& reply);
// The same two members as a JSON object.
Json reply_to_value(const SocketReply& reply);

}  // namespace zarn::protocol
