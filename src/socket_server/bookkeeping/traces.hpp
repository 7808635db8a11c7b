#pragma once
// What one answered tool call leaves in the index: the savings it measured, the observation it makes for the
// agent memory, and the tip that asks an agent to save its own. Pure reading of the call's parameters (as
// they arrived) and result; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_fwd.hpp"

namespace zarn::socket_server {

struct SavingsRow {
  int64_t budget = 0;  // what the answer would have cost without the tool
  int64_t used = 0;
};

// For the three tools whose savings can be measured; none for others or a budget below 1.
std::optional<SavingsRow> measure_savings(std::string_view tool, const Json& result);

struct Capture {
  std::string content;
  std::vector<std::string> file_paths;
  std::vector<std::pair<std::string, std::string>> node_links;  // (node id, repository alias)
};

// The 'tool_call' observation of a successful call; none for tools that make none. Query and task texts
// are masked before they are cut.
std::optional<Capture> capture_call(std::string_view tool, const Json& params, const Json& result);

// The text logged as the call's result: a "late" text whole, else the compact result masked and cut.
std::string result_summary(const Json& result);

// The memory tip for a session that has not saved observations: long for its first two calls, short on
// every fifth. `tool_call_count` is the session row's count, none without a row.
std::optional<std::string_view> choose_tip(std::optional<int64_t> tool_call_count);
// Appends a text result's tip, or files it under "_nudge" of an object result; other results stay.
void apply_tip(Json& result, std::string_view tip);
// Takes out what `apply_tip` put in, for answers shown to a person rather than an agent.
void remove_tip(Json& result);
// Tools whose answers get no tip.
bool tip_exempt(std::string_view tool);

}  // namespace zarn::socket_server
