#pragma once
// Small pieces that the statements of the index share; not for other layers. Any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/time.hpp"
#include "db/graph_db/nodes.hpp"

namespace zarn::db {

// "SELECT <the node columns>" followed by `tail`.
inline std::string select_nodes(std::string_view tail) {
  return std::string("SELECT ").append(kNodeColumns).append(tail);
}

inline std::vector<Node> read_nodes(Statement& statement) {
  std::vector<Node> nodes;
  if (!statement.step()) return nodes;
  const NodeColumns columns(statement);
  do {
    nodes.push_back(node_from_row(statement, columns));
  } while (statement.step());
  return nodes;
}

// "?, ?, ?" for three.
inline std::string placeholders(size_t count) {
  std::string list;
  for (size_t i = 0; i < count; ++i) list.append(i ? ", ?" : "?");
  return list;
}

// Binds each text of `values` from parameter `first` on; returns the next free parameter.
inline int bind_each(Statement& statement, int first, const std::vector<std::string>& values) {
  for (const std::string& value : values) statement.bind(first++, value);
  return first;
}

inline int64_t unix_now() {
  return time::unix_seconds(time::SystemClock::now());
}

// The seven kinds of callable node, as an SQL list.
inline constexpr std::string_view kCallableKinds =
    "('function', 'method', 'property', 'arrow_function', 'class_method',\n'constructor', 'async_function')";

}  // namespace zarn::db
