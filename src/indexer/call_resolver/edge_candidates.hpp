#pragma once
// What the derived edge passes share: their log target, line numbers of matches, and candidates gathered in
// the order made, then one edge kept for each (source, target) pair, the first made, whatever its type, line
// or confidence. Pure: any thread.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "db/records.hpp"

namespace zarn::indexer::call_resolver {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::call_resolver";
constexpr std::string_view kCallsEdge = "CALLS";

// Sorted by source id, then target id, as bytes; only the first candidate of each pair stays.
void keep_first_of_each_pair(std::vector<db::Edge>& edges);

// Line numbers of byte offsets visited in ascending order, counted on from the last one asked for.
class LineCounter {
public:
  LineCounter(std::string_view text, uint32_t first_line) : text_(text), line_(first_line) {}
  uint32_t at(size_t offset) {
    line_ += static_cast<uint32_t>(std::count(text_.begin() + pos_, text_.begin() + offset, '\n'));
    pos_ = offset;
    return line_;
  }

private:
  std::string_view text_;
  size_t pos_ = 0;
  uint32_t line_;
};

}  // namespace zarn::indexer::call_resolver
