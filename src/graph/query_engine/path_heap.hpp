#pragma once
// The frontier of the flow search: partial paths, cheapest on top. Among equal costs the order in which they
// come out is part of the search's answer (it decides which of two equal paths is reported), so this heap
// fixes it: a pop walks the last entry down to the bottom along the cheaper child, the right one on a tie,
// then up past parents that cost strictly more. One search's own; not shared between threads.

#include <cstdint>
#include <string>
#include <vector>

namespace zarn::graph::query_engine {

struct PartialPath {
  std::vector<std::string> ids;           // start first
  std::vector<std::string> descriptions;  // one per edge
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
