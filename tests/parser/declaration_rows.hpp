#pragma once
// Helpers for the tests of the declaration extractors: a parse result as rows that a table of cases can
// state exactly.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "parser/parse.hpp"

namespace zarn::parser::declaration_rows {

using List = std::vector<std::string>;

// "type|fqn" for each Node, in order.
inline List rows(const ParseResult& result) {
  List out;
  for (const db::Node& n : result.nodes) out.push_back(n.type + "|" + n.fqn);
  return out;
}

// "module@line" for each import, in order.
inline List import_rows(const ParseResult& result) {
  List out;
  for (const ImportRecord& r : result.imports) out.push_back(r.module + "@" + std::to_string(r.line));
  return out;
}

// "source -> target" by node fqn, in order.
inline List relation_rows(const ParseResult& result) {
  const auto fqn_of = [&](const std::string& id) {
    for (const db::Node& n : result.nodes)
      if (n.id == id) return n.fqn;
    return std::string("?");
  };
  List out;
  for (const RelationRecord& r : result.relations) {
    EXPECT_EQ(r.type, "CONTAINS");
    EXPECT_EQ(r.call_site_line, std::nullopt);
    out.push_back(fqn_of(r.source_id) + " -> " + fqn_of(r.target_id));
  }
  return out;
}

inline const db::Node& named(const ParseResult& result, std::string_view name) {
  for (const db::Node& n : result.nodes)
    if (n.name == name) return n;
  throw std::runtime_error("no node " + std::string(name));
}

// A text nested `depth` times: `open` repeated, then `close` repeated.
inline std::string nested(std::string_view open, std::string_view close, size_t depth) {
  std::string out;
  for (size_t i = 0; i < depth; ++i) out += open;
  for (size_t i = 0; i < depth; ++i) out += close;
  return out;
}

}  // namespace zarn::parser::declaration_rows
