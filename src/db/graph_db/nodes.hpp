#pragma once
// Reading symbols: the row mapping that every node statement uses, the text helpers of names and paths,
// and the lookups by key, name, file and fragment. All only read; any thread. A lookup returns its
// statement's row order, finds nothing without an error, and throws the database's error unchanged.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "db/graph_db/graph_db.hpp"
#include "db/records.hpp"

namespace zarn::db {

// The columns of a node in every full-row statement, in the order of `Node`'s fields.
inline constexpr std::string_view kNodeColumns =
    "id, type, name, fqn, file_path, start_line, end_line,\n"
    "signature, return_type, docstring,\n"
    "is_exported, is_async, is_test, raw_body,\n"
    "skeleton_standard, skeleton_minimal, language\n";

// Where the seventeen node columns sit in a statement, found by name once for all its rows.
struct NodeColumns {
  explicit NodeColumns(const Statement& row);
  int id, type, name, fqn, file_path, start_line, end_line, signature, return_type, docstring, is_exported,
      is_async, is_test, raw_body, skeleton_standard, skeleton_minimal, language;
};

// The node of the current row; the statement may hold further columns. A value of the wrong storage class
// is an `Error`.
Node node_from_row(const Statement& row, const NodeColumns& columns);
Node node_from_row(const Statement& row);

// The narrow row that graph walks read, without texts or bodies: the first eleven columns of the statement
// are id, type, name, fqn, file_path, start_line, end_line, is_exported, is_async, is_test and language.
Node narrow_node_from_row(const Statement& row);

// ("src/a.rs", "inner") for "src/a.rs::Outer::inner"; a parameter list, a type after " :" and a qualifier up
// to the last "." or ":" are cut off. Nothing without "::" or when either part is empty.
std::optional<std::pair<std::string, std::string>> split_fqn(std::string_view fqn);
// Backslashes become slashes and leading "./" go; nothing else changes.
std::string normalize_path(std::string_view path);

std::optional<Node> get_node_by_id(const GraphDb& db, std::string_view id);
std::optional<Node> get_node_by_fqn(const GraphDb& db, std::string_view fqn);
// The exact fqn, else the one node of the fqn's file whose name matches its last name without regard to
// ASCII case; nothing when none or several match.
std::optional<Node> resolve_fqn(const GraphDb& db, std::string_view fqn);
std::vector<Node> get_node_by_file_and_name(const GraphDb& db, std::string_view file_path,
                                            std::string_view name);
// By ascending start line; the path is normalised first.
std::vector<Node> get_nodes_by_file(const GraphDb& db, std::string_view file_path);
// Exported first, then shorter fqns.
std::vector<Node> get_nodes_by_name(const GraphDb& db, std::string_view name);
std::vector<Node> find_nodes_by_name(const GraphDb& db, std::string_view name, int64_t limit);
// The LIKE searches below take their text as written ("%" and "_" are no wildcards), ASCII case aside, and
// find nothing when its escaped pattern is over the 50,000 bytes SQLite can match.
// Names containing `text`; exported first, then shorter names.
std::vector<Node> search_nodes_by_name_like(const GraphDb& db, std::string_view text, int64_t limit);
// Only id, type, name, fqn, file_path, lines, is_exported and language are read; by file and line.
std::vector<Node> find_name_matches(const GraphDb& db, std::string_view name);
// The callables with a body, without docstring or skeletons.
std::vector<Node> get_callable_nodes_with_body(const GraphDb& db);
// Non-test symbols of the seven symbol kinds in files whose path contains the fragment (lower-cased, at
// least 3 bytes, leading "./" dropped), by start line.
std::vector<Node> find_symbols_in_matching_files(const GraphDb& db, std::string_view fragment, int64_t limit);
// Files the cache knows without nodes, matched by the first 8 fragments (those under 4 bytes skipped).
std::vector<std::string> find_unparsed_files(const GraphDb& db, const std::vector<std::string>& fragments,
                                             int64_t limit);
int64_t count_nodes_name_like(const GraphDb& db, std::string_view text);
// Callables with exactly this name in one of the languages, leaving out the given fqns; 0 without languages.
int64_t count_same_name_callables(const GraphDb& db, std::string_view name,
                                  const std::vector<std::string>& languages,
                                  const std::vector<std::string>& excluded_fqns);
bool file_is_known(const GraphDb& db, std::string_view file_path);
// Classes, structs, interfaces, enums, records, mixins, objects and traits of the languages.
std::vector<Node> load_container_nodes(const GraphDb& db, const std::vector<std::string>& languages);

}  // namespace zarn::db
