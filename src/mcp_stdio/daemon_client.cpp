#include "mcp_stdio/daemon_client.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <optional>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/uuid.hpp"
#include "platform/line_reader.hpp"
#include "platform/local_socket.hpp"
#include "socket_server/bookkeeping/traces.hpp"

namespace zarn::mcp_stdio {
namespace {

using std::chrono::seconds;

constexpr std::string_view kCannotConnect = "Cannot connect to daemon. Is it running?";
constexpr std::string_view kUnknownDaemonError = "Unknown daemon error";
constexpr size_t kMaxReplyLine = platform::kNoLimit;

struct Deadline {
  std::string_view tool;
  seconds wait;
};
constexpr Deadline kDeadlines[] = {
    {"verify_done", seconds(120)}, {"run_pipeline", seconds(90)}, {"get_context_capsule", seconds(90)}};
constexpr seconds kDefaultDeadline{30};

platform::Fd connect_within(const fs::path& socket_path, std::chrono::milliseconds window) {
  std::optional<platform::Fd> fd;
  try {
    fd = platform::connect_local(socket_path, window);
  } catch (Error& e) {
    throw std::move(e).context(std::string(kCannotConnect));
  }
  if (!fd) {
    throw Error(fmt::format("no daemon listens at {}", socket_path.string()))
        .context(std::string(kCannotConnect));
  }
  return std::move(*fd);
}

}  // namespace

std::string tool_request_line(std::string_view tool, std::string_view session_id, const Json& params) {
  return json::compact(Json{{"id", 1}, {"params", params}, {"session_id", session_id}, {"tool", tool}});
}

Json reply_result(const Json& reply) {
  if (!reply.is_object()) return nullptr;
  if (auto type = reply.find("type"); type != reply.end() && *type == "error") {
    auto message = reply.find("message");
    throw Error(message != reply.end() && message->is_string() ? message->get<std::string>()
                                                               : std::string(kUnknownDaemonError));
  }
  auto result = reply.find("result");
  return result == reply.end() ? Json(nullptr) : *result;
}

Json result_for_person(const Json& reply) {
  Json result = reply_result(reply);
  socket_server::remove_tip(result);
  return result;
}

seconds reply_deadline(std::string_view tool) {
  for (const Deadline& deadline : kDeadlines) {
    if (deadline.tool == tool) return deadline.wait;
  }
  return kDefaultDeadline;
}

std::string new_session_id() {
  return uuid::v4();
}

platform::Fd connect_daemon_pipe(const fs::path& socket_path) {
  return connect_within(socket_path, kConnectWindow);
}

Json call_daemon_reply(const fs::path& socket_path, std::string_view tool, std::string_view session_id,
                       const Json& params, std::optional<seconds> wait_for) {
  const platform::Fd fd = connect_daemon_pipe(socket_path);
  platform::write_line(fd.get(), tool_request_line(tool, session_id, params));
  const seconds wait = wait_for.value_or(reply_deadline(tool));
  platform::LineReader reader(fd.get(), kMaxReplyLine);
  std::string line;
  if (reader.read_line(line, platform::deadline_after(wait)) == platform::LineReader::Status::timed_out)
    throw Error(daemon_timeout_message(tool, wait.count()));
  return json::parse(line);
}

Json call_daemon(const fs::path& socket_path, std::string_view tool, std::string_view session_id,
                 const Json& params, std::optional<seconds> wait_for) {
  return reply_result(call_daemon_reply(socket_path, tool, session_id, params, wait_for));
}

std::optional<Json> call_daemon_before(const fs::path& socket_path, std::string_view tool,
                                       std::string_view session_id, const Json& params,
                                       platform::Clock::time_point deadline) {
  const auto passed = [&] { return platform::Clock::now() >= deadline; };
  const auto left = [&] {
    return std::chrono::ceil<std::chrono::milliseconds>(
        std::max(deadline - platform::Clock::now(), platform::Clock::duration::zero()));
  };
  try {
    const platform::Fd fd = connect_within(socket_path, std::min(left(), kConnectWindow));
    platform::write_line(fd.get(), tool_request_line(tool, session_id, params), deadline);
    const seconds wait = reply_deadline(tool);
    const platform::Clock::time_point own_limit = platform::Clock::now() + wait;
    platform::LineReader reader(fd.get(), kMaxReplyLine);
    std::string line;
    if (reader.read_line(line, std::min(deadline, own_limit)) == platform::LineReader::Status::timed_out) {
      if (passed()) return std::nullopt;
      throw Error(daemon_timeout_message(tool, wait.count()));
    }
    return reply_result(json::parse(line));
  } catch (const Error&) {
    // A connect or a write cut short by the deadline is the deadline's outcome, not a failure.
    if (passed()) return std::nullopt;
    throw;
  }
}

Json call_daemon_new_session(const fs::path& socket_path, std::string_view tool, const Json& params) {
  return result_for_person(call_daemon_reply(socket_path, tool, new_session_id(), params));
}

std::string daemon_timeout_message(std::string_view tool, int64_t seconds) {
  std::string text = fmt::format(
      "Timeout: no response from daemon for tool '{}' after {}s. The daemon accepted the request and keeps "
      "processing it (a client that stops waiting does not cancel it)",
      tool, seconds);
  text +=
      tool == "verify_done"
          ? "; call verify_done once more in ~30s: a finished verdict on an unchanged tree is served from "
            "cache instantly. Phase timings for the slow call are in .zarn/daemon.log (grep verify_done)."
          : ".";
  return text;
}

}  // namespace zarn::mcp_stdio
