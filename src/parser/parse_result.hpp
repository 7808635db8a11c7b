#pragma once
// What parsing one file gives: its symbols, the relations between them and the imports it declares. The
// indexer stores nodes and relations and resolves imports; verification reads the first syntax error. Plain
// values: any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "db/records.hpp"

namespace zarn::parser {

// One relation between two Nodes of the file, stored later as an edge.
struct RelationRecord {
  std::string source_id;
  std::string target_id;
  std::string type;  // "CONTAINS" from extractors and components; "contains" from documents and manifests
  std::optional<uint32_t> call_site_line;
  float confidence = 1.0f;

  bool operator==(const RelationRecord&) const = default;
};

// One import a file declares; import resolution turns it into IMPORTS edges.
struct ImportRecord {
  std::string module;              // what is imported, as written: a path, package, namespace
  std::vector<std::string> names;  // the names imported from it, in order; empty when none are named
  std::string file_path;           // the importing file, relative, "/" separated
  uint32_t line = 0;               // 1-based
  std::string source_id;           // the importing node's id, set by the indexer before resolution
  // For a re-export (`export { a as b } from './m'`, `export * from './m'`): the name each of `names` is
  // exported under, empty when every name of the module is; none for an import.
  std::optional<std::vector<std::string>> exported_as;

  bool operator==(const ImportRecord&) const = default;
};

struct ParseResult {
  std::vector<db::Node> nodes;  // in the order the route produced them; the indexer relies on it
  std::vector<RelationRecord> relations;
  std::string language;  // the text name of the file's language
  std::vector<ImportRecord> imports;
  // The 1-based line of the first ERROR or MISSING node of the syntax tree; none when the file parsed
  // cleanly or took a route without a grammar.
  std::optional<uint32_t> first_error_line;
};

// Gives every repeated fqn of the list a new one, "#L" and the start line, then "_" and a counter while
// that is taken too. The first holder of an fqn keeps it, except that the node at `keeps_fqn`, when given,
// keeps its own whatever comes before it.
void make_fqns_unique(std::vector<db::Node>& nodes, std::optional<size_t> keeps_fqn = std::nullopt);

}  // namespace zarn::parser
