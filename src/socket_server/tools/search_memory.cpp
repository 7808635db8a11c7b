#include <cmath>
#include <limits>

#include "base/time.hpp"
#include "memory/search.hpp"
#include "socket_server/tools/memory_params.hpp"
#include "socket_server/tools/tools.hpp"

namespace zarn::socket_server::tools {
namespace {

constexpr uint64_t kDefaultResults = 10;
// Far beyond any memory; keeps the search's candidate arithmetic clear of overflow.
constexpr uint64_t kMaxResults = std::numeric_limits<int32_t>::max();

Json hit_to_json(const memory::MemoryHit& hit) {
  Json out = Json::object();
  out["content"] = hit.content;
  out["created_at"] = hit.created_at;
  out["obs_type"] = hit.obs_type;
  out["observation_id"] = hit.id;
  out["score"] = std::isfinite(hit.score) ? Json(static_cast<double>(hit.score)) : Json(nullptr);
  out["session_id"] = hit.session_id;
  out["stale"] = hit.stale;
  out["why"] = hit.why;
  return out;
}

}  // namespace

Json handle_search_memory(const ConnectionState& state, const Json& params,
                          const std::optional<std::string>&) {
  memory::MemorySearchOptions options;
  options.session_filter = text_param(params, "session_filter");
  if (std::optional<uint64_t> days = count_param(params, "time_range_days")) {
    options.time_range_days = static_cast<uint32_t>(*days);
  }
  options.include_stale = flag_param(params, "include_stale").value_or(true);
  const uint64_t limit = count_param(params, "max_results").value_or(kDefaultResults);

  const std::vector<memory::MemoryHit> hits = memory::search_observations(
      *state.primary().db, text_param(params, "query").value_or(""), {}, options,
      static_cast<size_t>(std::min(limit, kMaxResults)), time::unix_seconds(time::SystemClock::now()));
  Json out = Json::array();
  for (const memory::MemoryHit& hit : hits) out.push_back(hit_to_json(hit));
  return out;
}

}  // namespace zarn::socket_server::tools
