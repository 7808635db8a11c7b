#include <limits>

#include "base/error.hpp"
#include "db/graph_db/graph_db.hpp"
#include "socket_server/tools/memory_params.hpp"
#include "socket_server/tools/tools.hpp"

namespace zarn::socket_server::tools {
namespace {

constexpr uint64_t kDefaultResults = 20;

// Both statements take the session as parameter 1 (the first leaves it unused), the type filter (a JSON
// array, or NULL for every type) as 2 and the limit as 3.
constexpr std::string_view kAllSessionsSql =
    "SELECT o.id, o.type, o.content, o.session_id, o.created_at, o.stale FROM observations o WHERE "
    "(?2 IS NULL OR o.type IN (SELECT value FROM json_each(?2))) ORDER BY o.created_at DESC LIMIT ?3";
constexpr std::string_view kOwnSessionSql =
    "SELECT id, type, content, created_at, stale FROM observations WHERE session_id = ?1 AND (?2 IS NULL OR "
    "type IN (SELECT value FROM json_each(?2))) ORDER BY created_at DESC LIMIT ?3";

// The string elements of `types`; none (every type) when it is absent or holds no string.
std::optional<std::string> types_filter(const Json& params) {
  if (!params.is_object()) return std::nullopt;
  auto it = params.find("types");
  if (it == params.end() || !it->is_array()) return std::nullopt;
  Json types = Json::array();
  for (const Json& type : *it) {
    if (type.is_string()) types.push_back(type);
  }
  if (types.empty()) return std::nullopt;
  return types.dump();
}

}  // namespace

Json handle_get_session_context(const ConnectionState& state, const Json& params,
                                const std::optional<std::string>& session_id) {
  if (!session_id) throw Error("session_id required for get_session_context");
  const bool include_previous = flag_param(params, "include_previous").value_or(false);
  const auto limit = static_cast<int64_t>(std::min<uint64_t>(
      count_param(params, "max_results").value_or(kDefaultResults), std::numeric_limits<int64_t>::max()));

  auto lease = state.primary().db->connection();
  auto statement = lease->prepare(include_previous ? kAllSessionsSql : kOwnSessionSql);
  statement.bind_all(*session_id, types_filter(params), limit);
  Json observations = Json::array();
  while (statement.step()) {
    Json row = Json::object();
    row["id"] = statement.integer(0);
    row["type"] = statement.text(1);
    row["content"] = statement.text(2);
    if (include_previous) {
      const std::string owner = statement.text(3);
      row["current_session"] = owner == *session_id;
      row["session_id"] = owner;
      row["created_at"] = statement.integer(4);
      row["stale"] = statement.integer(5) != 0;
    } else {
      row["created_at"] = statement.integer(3);
      row["stale"] = statement.integer(4) != 0;
    }
    observations.push_back(std::move(row));
  }
  Json reply = Json::object();
  reply["count"] = observations.size();
  reply["observations"] = std::move(observations);
  reply["session_id"] = *session_id;
  return reply;
}

}  // namespace zarn::socket_server::tools
