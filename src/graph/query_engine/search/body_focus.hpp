#pragma once
// The window of lines inside a long symbol body that best matches a task, for showing a part of a body
// that is too long to show whole. Pure; any thread.

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace zarn::graph::query_engine {

// The first and last line of the `window` consecutive lines of `body` (whose first line is `first_line`)
// that hold the most occurrences of the query's words, the earliest among equals. Nothing for a body under
// 31 lines, a window of 0 or not smaller than the body, a query without words of 4 bytes or more, or a
// body where no word occurs.
std::optional<std::pair<uint32_t, uint32_t>> focus_body_lines(std::string_view body, uint32_t first_line,
                                                              std::string_view query, uint32_t window);

}  // namespace zarn::graph::query_engine
