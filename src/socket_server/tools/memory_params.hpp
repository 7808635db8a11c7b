#pragma once
// How the memory tools read their optional parameters: a value counts only when it has the expected JSON
// type, and a count only when it is a whole number of zero or more; anything else takes the default. Pure;
// any thread.

#include <cstdint>
#include <optional>
#include <string>

#include "base/json.hpp"

namespace zarn::socket_server::tools {

inline std::optional<uint64_t> count_param(const Json& params, const char* key) {
  if (!params.is_object()) return std::nullopt;
  auto it = params.find(key);
  if (it == params.end() || !it->is_number_integer()) return std::nullopt;
  if (it->is_number_unsigned()) return it->get<uint64_t>();
  return it->get<int64_t>() >= 0 ? std::optional(static_cast<uint64_t>(it->get<int64_t>())) : std::nullopt;
}

inline std::optional<bool> flag_param(const Json& params, const char* key) {
  if (!params.is_object()) return std::nullopt;
  auto it = params.find(key);
  return it != params.end() && it->is_boolean() ? std::optional(it->get<bool>()) : std::nullopt;
}

inline std::optional<std::string> text_param(const Json& params, const char* key) {
  if (!params.is_object()) return std::nullopt;
  auto it = params.find(key);
  return it != params.end() && it->is_string() ? std::optional(it->get<std::string>()) : std::nullopt;
}

}  // namespace zarn::socket_server::tools
