#include "socket_server/connection.hpp"

#include "base/json.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "platform/line_reader.hpp"
#include "socket_server/wrapper.hpp"

namespace zarn::socket_server {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::socket_server";
constexpr size_t kLoggedRequestBytes = 200;

bool asks_for_stream(std::string_view line) {
  std::optional<Json> value = json::try_parse(line);
  if (!value || !value->is_object()) return false;
  auto stream = value->find("stream");
  return stream != value->end() && stream->is_boolean() && stream->get<bool>();
}

void answer(const ConnectionState& state, int socket, std::string_view line, Transport transport) {
  if (text::trim(line).empty()) return;
  if (transport == Transport::tcp) {
    log::debug(kLogTarget, "Received request: {}", text::truncate_bytes(line, kLoggedRequestBytes));
  }
  if (asks_for_stream(line)) {
    handle_streaming_request(state, socket, line);
    return;
  }
  platform::write_line(socket, protocol::reply_to_line(handle_tool_call(state, line)));
}

}  // namespace

void serve_connection(const platform::Fd& socket, const ConnectionState& state, Transport transport) {
  try {
    platform::LineReader reader(socket.get());
    std::string line;
    while (reader.read_line(line) == platform::LineReader::Status::ok) {
      if (line.ends_with('\r')) line.pop_back();
      answer(state, socket.get(), line, transport);
    }
  } catch (const std::exception& error) {
    log::error(kLogTarget, "{} connection error: {}", transport == Transport::tcp ? "TCP" : "Socket",
               error.what());
  }
}

}  // namespace zarn::socket_server
