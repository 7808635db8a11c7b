// The opencode database and the Kilo storage folder: both record the session's folder with forward
// slashes, compared byte for byte with the workspace root.

#include "base/error.hpp"
#include "base/json.hpp"
#include "db/sqlite/connection.hpp"
#include "platform/fs.hpp"
#include "socket_server/tools/savings/readers.hpp"
#include "utils/read_file.hpp"

namespace zarn::socket_server::tools::savings {
namespace {

constexpr std::chrono::milliseconds kAgentDbBusyTimeout{1'000};

constexpr std::string_view kOpencodeSession =
    "SELECT directory, tokens_output, tokens_cache_read, tokens_cache_write, "
    "(SELECT COUNT(*) FROM message WHERE session_id = session.id AND json_extract(data, '$.role') = "
    "'assistant') FROM session WHERE id = ?";

uint64_t count_column(const db::Statement& row, int column) {
  return row.is_null(column) ? 0 : static_cast<uint64_t>(std::max<int64_t>(0, row.integer(column)));
}

std::optional<Json> read_json_file(const fs::path& path) {
  try {
    return json::try_parse(utils::read_file(path));
  } catch (const Error&) {
    return std::nullopt;
  }
}

std::optional<std::vector<platform::FolderEntry>> entries_of(const fs::path& folder) {
  try {
    return platform::list_folder(folder);
  } catch (const Error&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<SessionOutcome> read_opencode_session(const SessionStores& stores,
                                                    std::string_view session_id) {
  if (!stores.opencode_db || !platform::file_info(*stores.opencode_db)) return std::nullopt;
  try {
    // Opened by its plain path, so that no part of the name is read as an option.
    db::Connection connection(db::ConnectionOptions{
        .path = *stores.opencode_db, .read_only = true, .busy_timeout = kAgentDbBusyTimeout});
    db::Statement row = connection.prepare_once(kOpencodeSession);
    row.bind(1, session_id);
    if (!row.step() || row.is_null(0) || row.text(0) != stores.workspace_root.generic_string()) {
      return std::nullopt;
    }
    return SessionOutcome{.turns = std::max<uint64_t>(count_column(row, 4), 1),
                          .output_tokens = count_column(row, 1),
                          .cache_read = count_column(row, 2),
                          .cache_write = count_column(row, 3),
                          .settled = true};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<SessionOutcome> read_kilo_session(const SessionStores& stores, std::string_view session_id) {
  if (!stores.kilo_dir) return std::nullopt;
  const std::string record_name = std::string(session_id) + ".json";
  std::optional<Json> record;
  for (const platform::FolderEntry& entry :
       entries_of(*stores.kilo_dir / "session").value_or(std::vector<platform::FolderEntry>{})) {
    record = read_json_file(*stores.kilo_dir / "session" / entry.name / record_name);
    if (record) break;
  }
  if (!record || !record->is_object()) return std::nullopt;
  if (json::text_or(*record, "directory") != stores.workspace_root.generic_string()) return std::nullopt;
  SessionOutcome outcome{.settled = true};
  const fs::path messages = *stores.kilo_dir / "message" / std::string(session_id);
  for (const platform::FolderEntry& entry :
       entries_of(messages).value_or(std::vector<platform::FolderEntry>{})) {
    const std::optional<Json> message = read_json_file(messages / entry.name);
    if (!message || !message->is_object() || json::text_or(*message, "role") != "assistant") continue;
    ++outcome.turns;
    outcome.output_tokens += unsigned_at(*message, {"tokens", "output"});
    outcome.cache_read += unsigned_at(*message, {"tokens", "cache", "read"});
    outcome.cache_write += unsigned_at(*message, {"tokens", "cache", "write"});
  }
  if (outcome.turns == 0) return std::nullopt;
  return outcome;
}

}  // namespace zarn::socket_server::tools::savings
