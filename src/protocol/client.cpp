#include "protocol/client.hpp"

#include "base/error.hpp"
#include "base/json.hpp"
#include "platform/line_reader.hpp"
#include "platform/local_socket.hpp"

namespace zarn::protocol {
namespace {

using namespace std::chrono_literals;

constexpr auto kCallConnectTimeout = 2s;
constexpr auto kCallReplyTimeout = 5s;
constexpr auto kReachableTimeout = 800ms;

}  // namespace

std::string exchange_line(const fs::path& endpoint, std::string_view request,
                          std::chrono::milliseconds connect_timeout,
                          std::chrono::milliseconds reply_timeout) {
  std::optional<platform::Fd> socket = platform::connect_local(endpoint, connect_timeout);
  if (!socket) throw Error("Cannot connect to daemon. Is it running?");
  platform::Deadline deadline = platform::deadline_after(reply_timeout);
  platform::write_line(socket->get(), request, deadline);
  platform::LineReader reader(socket->get());
  std::string line;
  auto status = reader.read_line(line, deadline);
  if (status == platform::LineReader::Status::timed_out) throw Error("the daemon did not answer in time");
  if (status == platform::LineReader::Status::end) throw Error("the daemon closed the connection");
  return line;
}

SocketReply parse_reply(std::string_view line) {
  Json value = json::parse(line);
  const Json& type = json::required(value, "type");
  if (type == "response") return SocketReply::response(value.value("result", Json()));
  if (type == "error") {
    auto message = value.find("message");
    return SocketReply::error(message != value.end() && message->is_string() ? message->get<std::string>()
                                                                             : "Unknown daemon error");
  }
  throw Error::format("unexpected reply type {}", json::compact(type));
}

std::optional<Json> daemon_call(const fs::path& endpoint, std::string_view tool, const Json& params) {
  try {
    Json request{{"tool", tool}, {"params", params}};
    SocketReply reply =
        parse_reply(exchange_line(endpoint, json::compact(request), kCallConnectTimeout, kCallReplyTimeout));
    if (reply.is_error()) return std::nullopt;
    return std::move(reply.result);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool daemon_reachable(const fs::path& endpoint) {
  try {
    return platform::connect_local(endpoint, kReachableTimeout).has_value();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace zarn::protocol
