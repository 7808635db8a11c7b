#include "graph/query_engine/path_heap.hpp"

#include <utility>

namespace zarn::graph::query_engine {

void PathHeap::push(PartialPath path) {
  entries_.push_back(std::move(path));
  sift_up(entries_.size() - 1);
}

PartialPath PathHeap::pop() {
  PartialPath top = std::move(entries_.front());
  PartialPath last = std::move(entries_.back());
  entries_.pop_back();
  if (entries_.empty()) return top;
  // Down to the bottom along the cheaper child without comparing `last`, then back up.
  const size_t size = entries_.size();
  size_t hole = 0;
  for (size_t child = 1; child < size; child = 2 * hole + 1) {
    if (child + 1 < size && entries_[child + 1].cost <= entries_[child].cost) ++child;
    entries_[hole] = std::move(entries_[child]);
    hole = child;
  }
  entries_[hole] = std::move(last);
  sift_up(hole);
  return top;
}

void PathHeap::sift_up(size_t pos) {
  PartialPath moving = std::move(entries_[pos]);
  while (pos > 0) {
    const size_t parent = (pos - 1) / 2;
    if (entries_[parent].cost <= moving.cost) break;
    entries_[pos] = std::move(entries_[parent]);
    pos = parent;
  }
  entries_[pos] = std::move(moving);
}

}  // namespace zarn::graph::query_engine
