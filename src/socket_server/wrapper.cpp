#include "socket_server/wrapper.hpp"

#include <future>
#include <mutex>
#include <unordered_map>
#include <variant>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/time.hpp"
#include "db/graph_db/graph_db.hpp"
#include "memory/sessions.hpp"
#include "socket_server/bookkeeping/activity.hpp"
#include "socket_server/bookkeeping/record.hpp"
#include "socket_server/bookkeeping/traces.hpp"
#include "socket_server/dispatch.hpp"

namespace zarn::socket_server {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::socket_server";
using time::SteadyClock;
using time::SystemClock;
using time::unix_seconds;

// A run's outcome as every request that shared it sees it: the result, or the error's message.
using Outcome = std::variant<Json, Error>;

Outcome run_dispatch(const ConnectionState& state, const protocol::SocketMessage& message) {
  try {
    return dispatch_tool(state, message);
  } catch (Error& error) {
    return std::move(error);
  } catch (const std::exception& error) {
    return Error(error.what());
  }
}

// The runs of pipeline and capsule requests in progress, by the request's full text.
struct InFlight {
  std::mutex mutex;
  std::unordered_map<std::string, std::shared_future<Outcome>> runs;
};

InFlight& in_flight() {
  static InFlight table;
  return table;
}

std::string request_key(const ConnectionState& state, const protocol::SocketMessage& message) {
  std::string key = state.repos.empty() ? std::string() : state.repos.front().root.string();
  key += '\0';
  key += message.session_id ? "1" + *message.session_id : "0";
  key += '\0';
  key += message.tool;
  key += '\0';
  key += json::compact(message.params);
  return key;
}

// The leader's claim on its key: released on every way out, so waiters never wait on a run that is gone.
class Leadership {
public:
  Leadership(InFlight& table, std::string key) : table_(table), key_(std::move(key)) {}
  ~Leadership() {
    std::lock_guard lock(table_.mutex);
    table_.runs.erase(key_);
  }
  std::promise<Outcome> promise;

private:
  InFlight& table_;
  std::string key_;
};

Outcome coalesced(const ConnectionState& state, const protocol::SocketMessage& message) {
  InFlight& table = in_flight();
  std::string key = request_key(state, message);
  std::optional<std::shared_future<Outcome>> waiting;
  std::optional<Leadership> leader;
  {
    std::lock_guard lock(table.mutex);
    if (auto it = table.runs.find(key); it != table.runs.end()) {
      waiting = it->second;
    } else {
      leader.emplace(table, key);
      table.runs.emplace(key, leader->promise.get_future().share());
    }
  }
  if (waiting) {
    log::info(kLogTarget, "coalescing identical in-flight {} request", message.tool);
    try {
      return waiting->get();
    } catch (const std::future_error&) {
      return run_dispatch(state, message);  // the leader ended without an outcome
    }
  }
  Outcome outcome = run_dispatch(state, message);
  // The entry goes before the outcome is sent: a request that arrives from now on runs anew rather than
  // taking the answer of a run that started before it.
  std::promise<Outcome> promise = std::move(leader->promise);
  leader.reset();
  promise.set_value(outcome);
  return outcome;
}

bool coalesces(std::string_view tool) {
  return tool == "run_pipeline" || tool == "get_context_capsule";
}

std::optional<std::string_view> memory_tip(const db::GraphDb& db, const std::string& session_id) {
  try {
    db::Lease connection = db.connection();
    if (connection
            ->prepare("SELECT 1 FROM tool_call_log WHERE session_id = ? AND tool_name = "
                      "'save_observation' LIMIT 1")
            .bind_all(session_id)
            .step()) {
      return std::nullopt;
    }
    return choose_tip(connection->prepare("SELECT tool_call_count FROM sessions WHERE id = ?")
                          .bind_all(session_id)
                          .scalar_integer());
  } catch (const std::exception&) {
    return choose_tip(std::nullopt);
  }
}

int64_t elapsed_ms(SteadyClock::time_point start) {
  auto elapsed = SteadyClock::now() - start;
  return elapsed.count() < 0 ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

}  // namespace

protocol::SocketReply handle_tool_call(const ConnectionState& state, std::string_view line) {
  protocol::SocketMessage message;
  try {
    message = protocol::SocketMessage::deserialize(line);
  } catch (const std::exception& error) {
    log::warn(kLogTarget, "Invalid request JSON: {}", error.what());
    return protocol::SocketReply::error(fmt::format("Invalid JSON: {}", error.what()));
  }
  auto start = SteadyClock::now();
  const db::GraphDb* primary = state.repos.empty() ? nullptr : state.repos.front().db.get();
  if (message.session_id) {
    if (state.memory_enabled && primary) {
      try {
        memory::upsert_session(*primary, *message.session_id, unix_seconds(SystemClock::now()));
      } catch (const std::exception&) {
      }
    }
    note_session_activity(*message.session_id, message.tool);
  }
  Outcome outcome = coalesces(message.tool) ? coalesced(state, message) : run_dispatch(state, message);
  Json* result = std::get_if<Json>(&outcome);
  record_call(CallRecord{state, message.tool, message.params, result ? std::optional(*result) : std::nullopt,
                         message.session_id, elapsed_ms(start), unix_seconds(SystemClock::now())});
  if (const Error* error = std::get_if<Error>(&outcome)) {
    log::error(kLogTarget, "Request error for tool {}: {}", message.tool, error->message());
    return protocol::SocketReply::error(error->message());
  }
  if (message.session_id && primary && !tip_exempt(message.tool)) {
    if (std::optional<std::string_view> tip = memory_tip(*primary, *message.session_id))
      apply_tip(*result, *tip);
  }
  return protocol::SocketReply::response(std::move(*result));
}

void flush_bookkeeping() {
  wait_for_call_traces();
}

}  // namespace zarn::socket_server
