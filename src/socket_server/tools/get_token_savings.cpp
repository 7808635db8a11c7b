// The per-call savings arithmetic of the primary index, per tool and per day, for the command line.

#include "base/json.hpp"
#include "db/graph_db/stats.hpp"
#include "socket_server/tools/savings/court.hpp"
#include "socket_server/tools/tools.hpp"

namespace zarn::socket_server::tools {

namespace {
constexpr int64_t kDefaultDays = 30;
}

Json handle_get_token_savings(const ConnectionState& state, const Json& params,
                              const std::optional<std::string>&) {
  const int64_t days = savings::period_days(params, kDefaultDays);
  std::optional<int64_t> since;
  std::optional<std::string> label;
  if (params.is_object()) {
    if (auto it = params.find("since_ts"); it != params.end() && it->is_number_integer() &&
                                           !(it->is_number_unsigned() && it->get<uint64_t>() > INT64_MAX)) {
      since = it->get<int64_t>();
    }
    if (auto it = params.find("period_label"); it != params.end() && it->is_string()) {
      label = it->get<std::string>();
    }
  }
  const db::TokenSavingsReport report =
      db::token_savings_stats(*state.primary().db, since, days, label.value_or(""));
  Json value = savings::token_savings_to_json(report);
  if (!label) value["period_label"] = nullptr;
  return value;
}

}  // namespace zarn::socket_server::tools
