#include "socket_server/coerce.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <span>

#include "base/json.hpp"

namespace zarn::socket_server {
namespace {

using Keys = std::span<const std::string_view>;

struct TypedKeys {
  std::string_view tool;
  Keys booleans;
  Keys numbers;
  Keys lists;
};

constexpr std::array<std::string_view, 2> kPipelineBooleans{"include_tests", "include_file_content"};
constexpr std::array<std::string_view, 1> kIncludeTests{"include_tests"};
constexpr std::array<std::string_view, 1> kMaxTokens{"max_tokens"};
constexpr std::array<std::string_view, 2> kCapsuleNumbers{"max_tokens", "pivot_depth"};
constexpr std::array<std::string_view, 1> kRepos{"repos"};
constexpr std::array<std::string_view, 1> kFiles{"files"};
constexpr std::array<std::string_view, 1> kIncludeStale{"include_stale"};
constexpr std::array<std::string_view, 2> kMemoryNumbers{"max_results", "time_range_days"};
constexpr std::array<std::string_view, 1> kCrossRepo{"cross_repo"};
constexpr std::array<std::string_view, 2> kImpactNumbers{"depth", "max_results"};
constexpr std::array<std::string_view, 1> kMaxPaths{"max_paths"};
constexpr std::array<std::string_view, 1> kLinkedSymbols{"linked_symbols"};
constexpr std::array<std::string_view, 1> kIncludePrevious{"include_previous"};
constexpr std::array<std::string_view, 1> kMaxResults{"max_results"};
constexpr std::array<std::string_view, 1> kTypes{"types"};

constexpr std::array kTypedTools{
    TypedKeys{"run_pipeline", kPipelineBooleans, kMaxTokens, kRepos},
    TypedKeys{"get_context_capsule", kIncludeTests, kCapsuleNumbers, kRepos},
    TypedKeys{"get_skeleton", {}, {}, kFiles},
    TypedKeys{"search_memory", kIncludeStale, kMemoryNumbers, {}},
    TypedKeys{"get_impact_graph", kCrossRepo, kImpactNumbers, {}},
    TypedKeys{"search_logic_flow", kCrossRepo, kMaxPaths, {}},
    TypedKeys{"save_observation", {}, {}, kLinkedSymbols},
    TypedKeys{"get_session_context", kIncludePrevious, kMaxResults, kTypes},
};

// A decimal number, an infinity or a not-a-number word, with an optional sign and no blanks.
std::optional<double> parse_decimal(std::string_view text) {
  std::string_view digits = text;
  if (digits.size() > 1 && digits.front() == '+' && digits[1] != '-') digits.remove_prefix(1);
  double value = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return value;
}

// Whole values become integers, since the tools read these keys as integers; others stay floats.
Json number_value(double value) {
  if (!std::isfinite(value)) return nullptr;
  if (value == std::trunc(value)) {
    if (value >= 0 && value < 0x1p64) return static_cast<uint64_t>(value);
    if (value < 0 && value >= -0x1p63) return static_cast<int64_t>(value);
  }
  return value;
}

}  // namespace

void coerce_tool_args(std::string_view tool, Json& params) {
  if (!params.is_object()) return;
  const TypedKeys* keys = nullptr;
  for (const TypedKeys& entry : kTypedTools) {
    if (entry.tool == tool) keys = &entry;
  }
  if (keys == nullptr) return;
  auto string_member = [&](std::string_view key) -> Json* {
    auto it = params.find(key);
    return it != params.end() && it->is_string() ? &*it : nullptr;
  };
  for (std::string_view key : keys->booleans) {
    if (Json* member = string_member(key)) {
      const auto& text = member->get_ref<const std::string&>();
      if (text == "true" || text == "false") *member = text == "true";
    }
  }
  for (std::string_view key : keys->numbers) {
    if (Json* member = string_member(key)) {
      if (std::optional<double> value = parse_decimal(member->get_ref<const std::string&>())) {
        *member = number_value(*value);
      }
    }
  }
  for (std::string_view key : keys->lists) {
    if (Json* member = string_member(key)) *member = Json::array({std::move(*member)});
  }
}

std::string normalize_fqn(std::string_view fqn) {
  size_t split = fqn.find("::");
  if (split == std::string_view::npos) return std::string(fqn);
  split += 2;
  std::string result(fqn.substr(0, split));
  for (char c : fqn.substr(split)) {
    if (c == '.') {
      result += "::";
    } else {
      result += c;
    }
  }
  return result;
}

}  // namespace zarn::socket_server
