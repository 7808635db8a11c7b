#pragma once
// The records of one run of the agentic loop: what the model asked for in a turn, and what the loop has
// found and tried so far. Owned by that run; never shared between threads.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zarn::prose_compress::llm::preprocess {

// The references a run passes on: at most five, none twice.
inline constexpr size_t kMaxFound = 5;

// Appends `text` unless the list is full or holds it already; entries never move or go.
inline void add_found(std::vector<std::string>& found, std::string_view text) {
  if (found.size() >= kMaxFound || std::find(found.begin(), found.end(), text) != found.end()) return;
  found.emplace_back(text);
}

enum class Tool : uint8_t { Search, Callers, Callees, Lookup, CoChange, Impact };

// One index look-up the model asked for ("C:" and the tool's letter).
struct ToolRequest {
  Tool tool;
  std::string argument;
};
// The model's final answer ("D:"), possibly empty.
struct Done {
  std::string text;
};
using TurnAction = std::variant<ToolRequest, Done>;

struct AgenticState {
  std::vector<std::string> found;
  std::vector<std::string> tried_queries;  // every search, in order, repeats kept
  std::string last_result;                 // shown to the model after "O:"
  uint32_t turn = 0;                       // turns started
  uint32_t max_turns = 0;
  std::chrono::steady_clock::time_point deadline;
  std::string intent;
};

}  // namespace zarn::prose_compress::llm::preprocess
