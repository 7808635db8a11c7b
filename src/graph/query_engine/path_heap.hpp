#pragma once
// The frontier of the flow search: partial paths, cheapest on top. Among equal costs the order in which they
// come out is part of the search's answer (it decides which of two equal paths is reported), so this heap
// fixes it: a pop walks the last entry down to the bottom along the cheaper child, the right one on a tie,
// then up past parents that cost strictly more. One search's own; not shared between threads.
//
// An entry is a path's last step in the search's own record of steps, which holds the rest: paths share
// their beginnings, and a copy of the whole path in each entry grew with the square of its length.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zarn::graph::query_engine {

struct PartialPath {
  uint32_t step = 0;  // the path's last step, in the search's record
  uint32_t cost = 0;
};

class PathHeap {
public:
  bool empty() const { return entries_.empty(); }
  void push(PartialPath path);
  // The cheapest entry, removed. The heap must not be empty.
  PartialPath pop();

private:
  void sift_up(size_t pos);
  std::vector<PartialPath> entries_;
};

}  // namespace zarn::graph::query_engine
