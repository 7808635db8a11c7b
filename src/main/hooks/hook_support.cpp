#include "main/hooks/hook_support.hpp"

#include <fmt/core.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <vector>

#include "base/error.hpp"
#include "base/text.hpp"
#include "platform/regular_file.hpp"
#include "utils/paths.hpp"

namespace zarn::main::hooks {
namespace {

constexpr size_t kTranscriptBlock = 64 * 1024;
// How far back from its end a transcript is searched for usage: the last turns are what matter.
constexpr uint64_t kTranscriptTailBytes = 32 * 1024 * 1024;

bool is_marker_byte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

uint64_t saturating_scale(uint64_t n, uint64_t scale) {
  if (n != 0 && scale > std::numeric_limits<uint64_t>::max() / n)
    return std::numeric_limits<uint64_t>::max() / 100000;
  return n * scale / 100000;
}

uint64_t count_field(const Json& usage, const char* key) {
  auto it = usage.find(key);
  return it != usage.end() && it->is_number_unsigned() ? it->get<uint64_t>() : 0;
}

// The usage sum of one transcript line; 0 for a line that is no JSON or carries none.
uint64_t usage_sum(std::string_view line) {
  Json value = Json::parse(line, nullptr, false);
  if (!value.is_object()) return 0;
  auto message = value.find("message");
  if (message == value.end() || !message->is_object()) return 0;
  auto usage = message->find("usage");
  if (usage == message->end() || !usage->is_object()) return 0;
  uint64_t sum = 0;
  for (const char* key : {"input_tokens", "cache_read_input_tokens", "cache_creation_input_tokens"}) {
    const uint64_t part = count_field(*usage, key);
    sum =
        part > std::numeric_limits<uint64_t>::max() - sum ? std::numeric_limits<uint64_t>::max() : sum + part;
  }
  return sum;
}

// The last non-zero usage sum of a transcript, read backwards a block at a time so that a long session
// costs only its tail, and no further back than `kTranscriptTailBytes`. None when the file is no regular
// file (a pipe would be waited on, a device read without end), cannot be read, or no line carries usage.
std::optional<uint64_t> last_context_size(const fs::path& transcript) {
  std::optional<platform::RegularFile> file;
  try {
    file = platform::RegularFile::open(transcript);
  } catch (const Error&) {
  }
  if (!file) return std::nullopt;
  uint64_t end = file->size();
  const uint64_t floor = end > kTranscriptTailBytes ? end - kTranscriptTailBytes : 0;
  std::string carry;  // the start of the line that the block after this one began in the middle of
  while (end > floor) {
    const uint64_t start = end - floor > kTranscriptBlock ? end - kTranscriptBlock : floor;
    std::string chunk;
    try {
      chunk = file->read_at(start, static_cast<size_t>(end - start));
    } catch (const Error&) {
      return std::nullopt;
    }
    if (chunk.size() != end - start) return std::nullopt;  // cut short under us
    chunk += carry;
    size_t line_end = chunk.size();
    while (true) {
      const size_t newline = line_end == 0 ? std::string::npos : chunk.rfind('\n', line_end - 1);
      if (newline == std::string::npos) break;
      if (uint64_t sum = usage_sum(std::string_view(chunk).substr(newline + 1, line_end - newline - 1)))
        return sum;
      line_end = newline;
    }
    carry = chunk.substr(0, line_end);
    end = start;
  }
  if (floor > 0) return std::nullopt;  // the rest of a line cut at the limit is no line
  if (uint64_t sum = usage_sum(carry)) return sum;
  return std::nullopt;
}

}  // namespace

std::optional<std::string> read_standard_input(size_t max_bytes) {
  std::string input;
  char buffer[1 << 16];
  while (input.size() < max_bytes) {
    const ssize_t n = ::read(STDIN_FILENO, buffer, std::min(sizeof buffer, max_bytes - input.size()));
    if (n == 0) return input;
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    input.append(buffer, static_cast<size_t>(n));
  }
  return input;
}

std::optional<Json> read_hook_payload(size_t max_bytes) {
  std::optional<std::string> input = read_standard_input(max_bytes);
  if (!input) return std::nullopt;
  Json payload = Json::parse(*input, nullptr, false);
  if (payload.is_discarded()) return std::nullopt;
  return payload;
}

std::optional<uint64_t> parse_unsigned_setting(std::string_view value) {
  return text::parse_unsigned_decimal(text::trim(value));
}

std::string sanitize_session_id(std::string_view session_id) {
  std::string name(session_id);
  for (char& c : name) {
    if (!is_marker_byte(static_cast<unsigned char>(c))) c = '_';
  }
  if (name == "." || name == "..") name.assign(name.size(), '_');
  return name;
}

std::string fnv1a_name_hash(std::string_view text) {
  uint64_t hash = 0xcbf29ce484222325ULL;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  return fmt::format("{:x}", hash);
}

bool context_gate_exceeded(const Json& payload, uint64_t scale, const Environment& env) {
  uint64_t gate = scale;
  if (auto setting = env("ZARN_CONTEXT_GATE")) {
    if (auto n = parse_unsigned_setting(*setting)) {
      if (*n == 0) return false;
      gate = saturating_scale(*n, scale);
    }
  }
  if (!payload.is_object()) return false;
  auto path = payload.find("transcript_path");
  if (path == payload.end() || !path->is_string()) return false;
  auto size = last_context_size(fs::path(path->get<std::string>()));
  return size && *size > gate;
}

void pretool_hook_response(std::string_view protocol, const Json& updated_input) {
  Json answer;
  if (protocol == "cursor") {
    answer = {{"permission", "allow"}, {"updated_input", updated_input}};
  } else {
    answer = {{"hookSpecificOutput", {{"hookEventName", "PreToolUse"}, {"updatedInput", updated_input}}}};
  }
  const std::string line = answer.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

void hook_context_answer(std::string_view event, std::string_view message) {
  const Json answer = {
      {"hookSpecificOutput",
       {{"additionalContext", std::string(message)}, {"hookEventName", std::string(event)}}}};
  const std::string line = answer.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

const Json& payload_member(const Json& value, std::string_view key) {
  static const Json null;
  if (!value.is_object()) return null;
  auto it = value.find(key);
  return it == value.end() ? null : *it;
}

std::string payload_text(const Json& value, std::string_view key) {
  const Json& member = payload_member(value, key);
  return member.is_string() ? member.get<std::string>() : std::string();
}

fs::path hook_repo_root() {
  std::error_code ec;
  fs::path here = fs::current_path(ec);
  if (ec) here = ".";
  return utils::find_repo_root(here).value_or(here);
}

}  // namespace zarn::main::hooks
