#pragma once
// Helpers for the parser's tests: a parse result as rows that a table of cases can state exactly, and
// look-ups by name.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "parser/parse.hpp"

namespace zarn::parser::parse_rows {

using List = std::vector<std::string>;

// "type|fqn" for each Node, in order.
inline List rows(const ParseResult& result) {
  List out;
  for (const db::Node& n : result.nodes) out.push_back(n.type + "|" + n.fqn);
  return out;
}

// "module@line" for each import, in order, with ":name,name" after it when it names what it imports.
inline List import_rows(const ParseResult& result) {
  List out;
  for (const ImportRecord& r : result.imports) {
    std::string row = r.module + "@" + std::to_string(r.line);
    for (size_t i = 0; i < r.names.size(); ++i) row += (i ? "," : ":") + r.names[i];
    out.push_back(row);
  }
  return out;
}

inline const db::Node& named(const ParseResult& result, std::string_view name) {
  for (const db::Node& n : result.nodes)
    if (n.name == name) return n;
  throw std::runtime_error("no node " + std::string(name));
}

// "source -> target" for each relation, in order, each end shown by the Node's `field` (`&db::Node::fqn`).
inline List relations_by(const ParseResult& result, std::string db::Node::*field) {
  const auto shown = [&](const std::string& id) {
    for (const db::Node& n : result.nodes)
      if (n.id == id) return n.*field;
    return std::string("?");
  };
  List out;
  for (const RelationRecord& r : result.relations)
    out.push_back(shown(r.source_id) + " -> " + shown(r.target_id));
  return out;
}

// By node names.
inline List relation_names(const ParseResult& result) {
  return relations_by(result, &db::Node::name);
}

// By node fqns, for the declaration extractors: each relation is a plain CONTAINS.
inline List relation_rows(const ParseResult& result) {
  for (const RelationRecord& r : result.relations) {
    EXPECT_EQ(r.type, "CONTAINS");
    EXPECT_EQ(r.call_site_line, std::nullopt);
  }
  return relations_by(result, &db::Node::fqn);
}

// A text nested `depth` times: `open` repeated, then `close` repeated.
inline std::string nested(std::string_view open, std::string_view close, size_t depth) {
  std::string out;
  for (size_t i = 0; i < depth; ++i) out += open;
  for (size_t i = 0; i < depth; ++i) out += close;
  return out;
}

}  // namespace zarn::parser::parse_rows
