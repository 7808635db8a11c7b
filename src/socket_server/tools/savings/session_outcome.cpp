#include "socket_server/tools/savings/session_outcome.hpp"

#include <cstdio>

#include "base/json.hpp"
#include "base/text.hpp"
#include "platform/system.hpp"
#include "socket_server/tools/savings/readers.hpp"
#include "utils/paths.hpp"

namespace zarn::socket_server::tools::savings {
namespace {

constexpr std::string_view kCourtDebugVariable = "ZARN_COURT_DEBUG";

std::optional<fs::path> absolute_env(const std::string& name) {
  std::optional<std::string> value = platform::get_env(name);
  if (!value || value->empty()) return std::nullopt;
  fs::path path(*value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

// A set variable wins, even one that names nothing; else the default below the folder, when there is one.
std::optional<fs::path> store_path(const std::string& variable, const std::optional<fs::path>& base,
                                   const fs::path& below) {
  if (std::optional<std::string> value = platform::get_env(variable)) return fs::path(*value);
  if (!base) return std::nullopt;
  return *base / below;
}

bool is_safe_session_id(std::string_view id) {
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
         id.find('\0') == std::string_view::npos;
}

void trace_adapter(const SessionStores& stores, std::string_view id, std::string_view reader) {
  if (stores.trace)
    std::fprintf(stderr, "[court] sid=%.*s via %.*s adapter\n", int(id.size()), id.data(), int(reader.size()),
                 reader.data());
}

}  // namespace

SessionStores SessionStores::from_environment(const fs::path& workspace_root, time::SystemTime now,
                                              std::chrono::seconds settle) {
  // The agents keep their records under the real home folder, whatever zarn's own home is.
  const std::optional<fs::path> home = absolute_env("HOME");
  std::optional<fs::path> data = absolute_env("XDG_DATA_HOME");
  if (!data && home) data = *home / ".local" / "share";
  SessionStores stores{.workspace_root = workspace_root, .now = now, .settle = settle};
  if (home) stores.transcript_dir = *home / ".claude" / "projects" / transcript_slug(workspace_root.string());
  stores.codex_dir = store_path("ZARN_CODEX_SESSIONS_DIR", home, fs::path(".codex") / "sessions");
  stores.opencode_db = store_path("ZARN_OPENCODE_DB", data, fs::path("opencode") / "opencode.db");
  stores.kilo_dir = store_path("ZARN_KILO_STORAGE_DIR", data, fs::path("kilo") / "storage");
  stores.trace = platform::get_env(std::string(kCourtDebugVariable)).has_value();
  return stores;
}

std::string transcript_slug(std::string_view root) {
  std::string slug;
  for (size_t pos = 0; pos < root.size();) {
    const char32_t c = text::decode(root, pos);
    const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    slug += keep ? static_cast<char>(c) : '-';
  }
  return slug;
}

std::optional<SessionOutcome> read_session_outcome(const SessionStores& stores, std::string_view session_id,
                                                   bool served) {
  if (!is_safe_session_id(session_id)) return std::nullopt;
  const TranscriptRead transcript = read_transcript(stores, session_id, served);
  if (transcript.readable) return transcript.outcome;
  using Reader = std::optional<SessionOutcome> (*)(const SessionStores&, std::string_view);
  constexpr std::pair<std::string_view, Reader> kReaders[] = {
      {"codex", read_codex_session}, {"opencode", read_opencode_session}, {"kilo", read_kilo_session}};
  for (const auto& [name, reader] : kReaders) {
    if (std::optional<SessionOutcome> outcome = reader(stores, session_id)) {
      trace_adapter(stores, session_id, name);
      return outcome;
    }
  }
  return std::nullopt;
}

uint64_t unsigned_at(const Json& value, std::initializer_list<std::string_view> keys) {
  const Json* at = &value;
  for (std::string_view key : keys) {
    if (!at->is_object()) return 0;
    auto it = at->find(key);
    if (it == at->end()) return 0;
    at = &*it;
  }
  return at->is_number_unsigned() ? at->get<uint64_t>() : 0;
}

std::vector<std::string_view> text_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace zarn::socket_server::tools::savings
