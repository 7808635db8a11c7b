// The Codex store: JSON-lines session files three folders down (year, month, day) whose names end with the
// session id. A file counts only when its last session record names this workspace.

#include "base/error.hpp"
#include "base/json.hpp"
#include "platform/fs.hpp"
#include "socket_server/tools/savings/readers.hpp"
#include "utils/path_components.hpp"
#include "utils/read_file.hpp"

namespace zarn::socket_server::tools::savings {
namespace {

constexpr int kFolderLevels = 3;

std::optional<std::vector<platform::FolderEntry>> entries_of(const fs::path& folder) {
  try {
    return platform::list_folder(folder);
  } catch (const Error&) {
    return std::nullopt;
  }
}

// The first file, in name order at every level, whose name ends with `suffix`. Entries of the folder levels
// that are no folders are passed over.
std::optional<fs::path> find_session_file(const fs::path& folder, int levels, std::string_view suffix) {
  const std::optional<std::vector<platform::FolderEntry>> entries = entries_of(folder);
  if (!entries) return std::nullopt;
  for (const platform::FolderEntry& entry : *entries) {
    const fs::path path = folder / entry.name;
    if (levels > 0) {
      if (std::optional<fs::path> found = find_session_file(path, levels - 1, suffix)) return found;
    } else if (entry.name.ends_with(suffix)) {
      return path;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<SessionOutcome> read_codex_session(const SessionStores& stores, std::string_view session_id) {
  if (!stores.codex_dir) return std::nullopt;
  const std::optional<fs::path> file =
      find_session_file(*stores.codex_dir, kFolderLevels, std::string(session_id) + ".jsonl");
  if (!file) return std::nullopt;
  std::string text;
  try {
    text = utils::read_file(*file);
  } catch (const Error&) {
    return std::nullopt;
  }
  bool in_workspace = false;
  bool usage_seen = false;
  SessionOutcome outcome{.settled = true};
  for (std::string_view line : text_lines(text)) {
    if (line.find("\"type\":\"session_meta\"") != std::string_view::npos) {
      const std::optional<Json> meta = json::try_parse(line);
      const Json payload = meta && meta->is_object() ? meta->value("payload", Json()) : Json();
      const auto cwd = payload.is_object() ? payload.find("cwd") : payload.end();
      in_workspace = payload.is_object() && cwd != payload.end() && cwd->is_string() &&
                     utils::same_components(fs::path(cwd->get<std::string>()), stores.workspace_root);
    } else if (line.find("\"type\":\"task_started\"") != std::string_view::npos) {
      ++outcome.turns;
    } else if (line.find("\"type\":\"token_count\"") != std::string_view::npos) {
      const std::optional<Json> count = json::try_parse(line);
      if (!count) continue;
      outcome.output_tokens = unsigned_at(*count, {"payload", "info", "total_token_usage", "output_tokens"});
      outcome.cache_read =
          unsigned_at(*count, {"payload", "info", "total_token_usage", "cached_input_tokens"});
      usage_seen = true;
    }
  }
  if (!in_workspace || !usage_seen) return std::nullopt;
  outcome.turns = std::max<uint64_t>(outcome.turns, 1);
  return outcome;
}

}  // namespace zarn::socket_server::tools::savings
