#pragma once
// Writes the traces of answered calls: the tool-call log entry, the savings row, the 'tool_call'
// observation with its links, and the session's counter, one transaction a call. The writes run on one
// background thread in the order the calls were answered, so a reply never waits behind a long index write;
// a failing write is skipped silently. Any thread may queue.

#include <cstdint>
#include <optional>
#include <string>

#include "base/json.hpp"
#include "socket_server/state.hpp"

namespace zarn::socket_server {

struct CallRecord {
  ConnectionState state;
  std::string tool;
  Json params;                 // as they arrived
  std::optional<Json> result;  // none when the call failed
  std::optional<std::string> session_id;
  int64_t duration_ms = 0;
  int64_t now = 0;  // Unix seconds
};

// Queues the writes; dropped when the writer is too far behind.
void record_call(CallRecord record);
// Runs the writes on the calling thread.
void write_call_traces(const CallRecord& record);
void wait_for_call_traces();

}  // namespace zarn::socket_server
