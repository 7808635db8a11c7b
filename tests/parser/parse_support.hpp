#pragma once
// Helpers for the parser's tests: a parse result as "type|fqn" rows, and look-ups by name.

#include <stdexcept>
#include <string>
#include <vector>

#include "parser/parse.hpp"

namespace zarn::parser::testing {

using List = std::vector<std::string>;

inline List rows(const ParseResult& result) {
  List out;
  for (const db::Node& n : result.nodes) out.push_back(n.type + "|" + n.fqn);
  return out;
}

inline const db::Node& named(const ParseResult& result, std::string_view name) {
  for (const db::Node& n : result.nodes)
    if (n.name == name) return n;
  throw std::runtime_error("no node " + std::string(name));
}

// "source -> target" by node names, in order.
inline List relation_names(const ParseResult& result) {
  const auto name_of = [&](const std::string& id) {
    for (const db::Node& n : result.nodes)
      if (n.id == id) return n.name;
    return std::string("?");
  };
  List out;
  for (const RelationRecord& r : result.relations)
    out.push_back(name_of(r.source_id) + " -> " + name_of(r.target_id));
  return out;
}

// "module@line:name,name" for each import.
inline List import_rows(const ParseResult& result) {
  List out;
  for (const ImportRecord& r : result.imports) {
    std::string row = r.module + "@" + std::to_string(r.line);
    for (size_t i = 0; i < r.names.size(); ++i) row += (i ? "," : ":") + r.names[i];
    out.push_back(row);
  }
  return out;
}

}  // namespace zarn::parser::testing
