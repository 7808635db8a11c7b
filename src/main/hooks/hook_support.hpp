#pragma once
// What every agent hook shares: reading the payload, naming per-session markers, the context gate and the
// PreToolUse answer. A hook runs inside someone else's tool call, so nothing here throws. Any thread.

#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/json_fwd.hpp"
#include "main/environment.hpp"

namespace zarn::main::hooks {

namespace fs = std::filesystem;

// Standard input as bytes, up to its end or its first `max_bytes` (the rest is left unread, so that a huge
// input cannot hold a hook up); none when it cannot be read.
std::optional<std::string> read_standard_input(size_t max_bytes = std::numeric_limits<size_t>::max());

// `read_standard_input` parsed as one JSON value; none when it cannot be read or is no JSON (text that is
// not UTF-8 is no JSON).
std::optional<Json> read_hook_payload(size_t max_bytes = std::numeric_limits<size_t>::max());

// A setting's unsigned decimal number: Unicode white space around it ignored, one leading "+" allowed.
// None for anything else, an empty text or a number beyond 64 bits.
std::optional<uint64_t> parse_unsigned_setting(std::string_view value);

// A session id as a file-name part: every byte outside [A-Za-z0-9._-] becomes "_", so an id from the
// payload can never climb out of the marker folder ("." and ".." become "_" and "__").
std::string sanitize_session_id(std::string_view session_id);

// The 64-bit FNV-1a hash of the bytes, as lower-case hexadecimal without leading zeros.
std::string fnv1a_name_hash(std::string_view text);

// The agent's context is already larger than the gate: `scale`, or `ZARN_CONTEXT_GATE` (N) × scale ÷
// 100000 when that holds an unsigned number, N = 0 switching the gate off. The size is the last non-zero
// usage sum of the transcript named by the payload's `transcript_path`, read from its end.
bool context_gate_exceeded(const Json& payload, uint64_t scale, const Environment& env);

// Prints the one PreToolUse answer line that replaces the tool input: Cursor's shape for "cursor", the
// hookSpecificOutput shape for any other protocol.
void pretool_hook_response(std::string_view protocol, const Json& updated_input);

// Prints the one answer line that puts `message` into the agent's context at `event` ("PostToolUse",
// "UserPromptSubmit", "SessionStart"):
// {"hookSpecificOutput":{"additionalContext":<message>,"hookEventName":<event>}}.
void hook_context_answer(std::string_view event, std::string_view message);

// The member `key` of an object; null when `value` is no object or has no such member.
const Json& payload_member(const Json& value, std::string_view key);
// The member as text: the empty text when it is missing or holds no JSON text.
std::string payload_text(const Json& value, std::string_view key);

// The repository a hook works on: the nearest folder at or above the working folder that holds `.git`,
// else the working folder itself ("." when it cannot be read).
fs::path hook_repo_root();

}  // namespace zarn::main::hooks
