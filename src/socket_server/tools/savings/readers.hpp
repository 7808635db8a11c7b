#pragma once
// The four session readers behind `read_session_outcome`, one a store, and what they share. Not for other
// modules. Any thread.

#include <optional>
#include <string_view>
#include <vector>

#include "base/json_fwd.hpp"
#include "socket_server/tools/savings/session_outcome.hpp"

namespace zarn::socket_server::tools::savings {

// What the transcript store says: unreadable (the next store may know the session), or read, with an
// outcome unless it held no assistant turn (which ends the search).
struct TranscriptRead {
  bool readable = false;
  std::optional<SessionOutcome> outcome;
};

TranscriptRead read_transcript(const SessionStores& stores, std::string_view session_id, bool served);
std::optional<SessionOutcome> read_codex_session(const SessionStores& stores, std::string_view session_id);
std::optional<SessionOutcome> read_opencode_session(const SessionStores& stores, std::string_view session_id);
std::optional<SessionOutcome> read_kilo_session(const SessionStores& stores, std::string_view session_id);

// The member at the path of keys as an unsigned integer; 0 when absent or of another kind.
uint64_t unsigned_at(const Json& value, std::initializer_list<std::string_view> keys);

// The lines of a text: each ends at "\n", and a "\r" before it goes.
std::vector<std::string_view> text_lines(std::string_view text);

}  // namespace zarn::socket_server::tools::savings
