#pragma once
// Look-ups in the constant tables of node kinds and names. Pure: any thread.

#include <algorithm>
#include <array>
#include <string_view>

namespace zarn::parser {

template <size_t N>
constexpr bool contains(const std::array<std::string_view, N>& table, std::string_view s) {
  return std::find(table.begin(), table.end(), s) != table.end();
}

}  // namespace zarn::parser
