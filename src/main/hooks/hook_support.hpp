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

// Standard input, up to its end or its first `max_bytes` (the rest is left unread), parsed as one JSON
// value; none when it cannot be read or is no JSON (text that is not UTF-8 is no JSON).
std::optional<Json> read_hook_payload(size_t max_bytes = std::numeric_limits<size_t>::max());

// A setting's unsigned decimal number: Unicode white space around it ignored, one leading "+" allowed.
// None for anything else, an empty text or a number beyond 64 bits.
std::optional<uint64_t> parse_unsigned_setting(std::string_view value);

// A session id as a file-name part: every byte outside [A-Za-z0-9._-] becomes "_", so an id from the
// payload can never climb out of the marker folder ("." and ".." become "_" and "__").
std::string sanitize_session_id(std::string_view session_id);

// The 64-bit FNV-1a hash of the bytes, as lower-case hexadecimal without leading zeros.
std::string fnv1a_name_hash(std::string_view text);

// Some pattern, with its leading "*" and then its leading "." removed, equals the text after the path's
// last "." (the whole path when it has none), ignoring ASCII case. False for no patterns.
bool extension_matches_any(std::span<const std::string> patterns, std::string_view path);

// The agent's context is already larger than the gate: `scale`, or `ZARN_CONTEXT_GATE` (N) × scale ÷
// 100000 when that holds an unsigned number, N = 0 switching the gate off. The size is the last non-zero
// usage sum of the transcript named by the payload's `transcript_path`, read from its end.
bool context_gate_exceeded(const Json& payload, uint64_t scale, const Environment& env);

// Prints the one PreToolUse answer line that replaces the tool input: Cursor's shape for "cursor", the
// hookSpecificOutput shape for any other protocol.
void pretool_hook_response(std::string_view protocol, const Json& updated_input);

}  // namespace zarn::main::hooks
