#include <fmt/core.h>

#include <future>
#include <thread>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/time.hpp"
#include "db/graph_db/graph_db.hpp"
#include "mcp/pipeline/run.hpp"
#include "memory/sessions.hpp"
#include "platform/line_reader.hpp"
#include "socket_server/connection.hpp"
#include "socket_server/query/pipeline_context.hpp"
#include "socket_server/repos.hpp"
#include "socket_server/wrapper.hpp"

namespace zarn::socket_server {
namespace {

namespace pipeline = mcp::pipeline;

void write_final(int socket, uint64_t id, Json response) {
  platform::write_line(
      socket, json::compact(Json{{"id", id}, {"response", std::move(response)}, {"type", "result"}}));
}

void write_failure(int socket, uint64_t id, std::string message) {
  write_final(socket, id, Json{{"message", std::move(message)}, {"type", "error"}});
}

void stream_pipeline(const ConnectionState& state, int socket, const protocol::SocketMessage& message,
                     uint64_t id) {
  if (std::optional<std::string> not_ready = check_index_ready(state))
    return write_failure(socket, id, *not_ready);
  if (message.session_id && state.memory_enabled) {
    try {
      memory::upsert_session(*state.primary().db, *message.session_id,
                             time::unix_seconds(time::SystemClock::now()));
    } catch (const std::exception&) {
    }
  }
  pipeline::PipelineRequest request;
  try {
    request = pipeline::PipelineRequest::deserialize(message.params);
  } catch (const std::exception& error) {
    return write_failure(socket, id, error.what());
  }
  if (!request.session_id) request.session_id = message.session_id;
  if (!request.output_mode && state.output_mode != kLegacyOutputMode) request.output_mode = state.output_mode;
  // An unknown filter is answered with the failure final line; closing the connection without a word
  // would leave the client to guess.
  std::vector<ServedRepo> selected;
  try {
    selected = repo_dbs_for_filter(state, request.repos);
  } catch (const Error& error) {
    return write_failure(socket, id, error.message());
  }
  auto progress = std::make_shared<pipeline::ProgressChannel>(pipeline::kProgressCapacity);
  std::packaged_task<pipeline::PipelineResult()> run(
      [context = new_request_context(state, selected.front()), request = std::move(request), progress] {
        return pipeline::run_pipeline_streaming(context, request, progress);
      });
  std::future<pipeline::PipelineResult> outcome = run.get_future();
  // Joined at the end: a client that left mid-run lets the run finish, its further events dropped.
  std::jthread task(std::move(run));
  struct CloseOnExit {
    std::shared_ptr<pipeline::ProgressChannel> channel;
    ~CloseOnExit() { channel->close(); }
  } close_on_exit{progress};
  while (std::optional<Json> event = progress->pop()) {
    (*event)["id"] = id;
    platform::write_line(socket, json::compact(*event));
  }
  try {
    Json result = pipeline::pipeline_result_to_value(outcome.get());
    write_final(socket, id, Json{{"result", std::move(result)}, {"type", "response"}});
  } catch (const Error& error) {
    write_failure(socket, id, error.message());
  } catch (const std::exception& error) {
    throw Error::format("Pipeline task panicked: {}", error.what());
  }
}

}  // namespace

void handle_streaming_request(const ConnectionState& state, int socket, std::string_view line) {
  protocol::SocketMessage message;
  try {
    message = protocol::SocketMessage::deserialize(line);
  } catch (const std::exception& error) {
    platform::write_line(
        socket,
        protocol::reply_to_line(protocol::SocketReply::error(fmt::format("Invalid JSON: {}", error.what()))));
    return;
  }
  uint64_t id = message.id.value_or(0);
  if (message.tool != "run_pipeline") {
    return write_final(socket, id, protocol::reply_to_value(handle_tool_call(state, line)));
  }
  stream_pipeline(state, socket, message, id);
}

}  // namespace zarn::socket_server
