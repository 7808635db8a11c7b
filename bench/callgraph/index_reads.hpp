#pragma once
// What the benchmark reads from an index: the nodes of one language with their line ranges, the fixed-seed
// sample of its functions and methods, and the CALLS edges out of a node. Read-only; one thread.

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "db/sqlite/connection.hpp"

namespace zarn::bench::callgraph {

namespace fs = std::filesystem;

struct IndexNode {
  std::string fqn;
  std::string name;
  std::string type;
  std::string file;        // below the root, "/" separators
  int64_t start_line = 0;  // one-based, both ends held
  int64_t end_line = 0;
};

class IndexNodes {
public:
  IndexNodes(db::Connection& index, std::string_view language);

  // The narrowest node of the file whose lines hold `line` (one-based); files and documents are not nodes
  // here. The earlier of equal span wins.
  const IndexNode* innermost(const std::string& file, int64_t line) const;
  // The callable of the file named `name` that starts nearest below `line`, else nearest above it: the
  // body that an overload signature or a declaration stands for.
  const IndexNode* named_callable(const std::string& file, std::string_view name, int64_t line,
                                  std::string_view language) const;
  // `count` functions and methods, drawn by a Fisher-Yates shuffle of them in fqn order with a 64-bit
  // Mersenne Twister, so that one seed always draws the same ones; then in file and line order.
  std::vector<const IndexNode*> sample(size_t count, uint64_t seed) const;

private:
  std::map<std::string, std::vector<IndexNode>> by_file_;
};

// Whether a call may land on a node of this type: callables everywhere, and classes where calling one
// constructs it.
bool is_call_target(std::string_view type, std::string_view language);

// The CALLS edges out of `fqn`, the highest confidence of each target.
std::map<std::string, double> calls_from(db::Connection& index, const std::string& fqn);

}  // namespace zarn::bench::callgraph
