#include <cmath>
#include <limits>

#include "base/json.hpp"
#include "socket_server/bookkeeping/traces.hpp"

namespace zarn::socket_server {
namespace {

// A JSON integer that fits 64 signed bits; floats do not count.
std::optional<int64_t> integer_member(const Json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  if (it->is_number_unsigned() && it->get<uint64_t>() > uint64_t(std::numeric_limits<int64_t>::max())) {
    return std::nullopt;
  }
  return it->get<int64_t>();
}

std::optional<SavingsRow> capsule_savings(const Json& result) {
  auto budget = result.find("token_budget");
  if (budget == result.end()) return std::nullopt;
  int64_t used = budget->is_object() ? integer_member(*budget, "used").value_or(0) : 0;
  int64_t saved = budget->is_object() ? integer_member(*budget, "saved").value_or(0) : 0;
  return SavingsRow{used + saved, used};
}

std::optional<SavingsRow> pipeline_savings(const Json& result) {
  std::optional<int64_t> used = integer_member(result, "tokens_used");
  std::optional<int64_t> saved = integer_member(result, "tokens_saved_vs_full");
  if (!used || !saved) return std::nullopt;
  return SavingsRow{*used + *saved, *used};
}

// Each skeleton counts what it cost and, from its reduction, what the full text would have.
std::optional<SavingsRow> skeleton_savings(const Json& result) {
  if (!result.is_array() || result.empty()) return std::nullopt;
  SavingsRow row;
  for (const Json& element : result) {
    if (!element.is_object()) continue;
    auto pct_member = element.find("token_reduction_pct");
    double pct = pct_member != element.end() && pct_member->is_number() ? pct_member->get<double>() : 0.0;
    auto skeleton = element.find("skeleton");
    int64_t tokens = skeleton != element.end() && skeleton->is_string()
                         ? static_cast<int64_t>((skeleton->get_ref<const std::string&>().size() + 3) / 4)
                         : 0;
    if (!(pct > 0 && pct < 100)) continue;
    row.used += tokens;
    double full = static_cast<double>(tokens) / (1 - pct / 100);
    if (std::isnan(full)) full = 0;
    row.budget += full >= 0x1p63 ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(full);
  }
  return row;
}

}  // namespace

std::optional<SavingsRow> measure_savings(std::string_view tool, const Json& result) {
  std::optional<SavingsRow> row;
  if (tool == "get_context_capsule" && result.is_object()) row = capsule_savings(result);
  if (tool == "run_pipeline" && result.is_object()) row = pipeline_savings(result);
  if (tool == "get_skeleton") row = skeleton_savings(result);
  if (row && row->budget < 1) return std::nullopt;
  return row;
}

}  // namespace zarn::socket_server
