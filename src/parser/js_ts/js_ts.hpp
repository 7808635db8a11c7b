#pragma once
// Internal to the JavaScript and TypeScript extractor: the pieces its walk shares with class members.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "parser/extractors.hpp"

namespace zarn::parser::js_ts {

// The first line of the declaration (after leading decorators), without trailing "{", trimmed.
std::string signature(TSNode node, std::string_view source);
// The cleaned text of a "/**" comment: markers stripped, leading "*" of each line dropped, the first three
// non-empty lines joined with one space. None when `comment` is no such comment.
std::optional<std::string> doc_comment(std::optional<TSNode> comment, std::string_view source);
// At most one ImportRecord for an "import_statement".
void import_statement(TSNode node, const SourceFile& file, std::vector<ImportRecord>& out);
// At most one ImportRecord, a re-export, for an "export_statement" with a source: `export … from`.
void export_from(TSNode node, const SourceFile& file, std::vector<ImportRecord>& out);
// The methods and fields of a class, each with a CONTAINS relation from the class.
void class_members(TSNode klass, const SourceFile& file, std::string_view owner_id,
                   std::string_view owner_fqn, ParseResult& out);

// The text of the node's "return_type" child, its leading ":" removed, trimmed; none without one.
std::optional<std::string> return_type(TSNode node, std::string_view source);

// The test-name rules: a function's name starts with "test" or "spec" (4 bytes at least) or holds "Test" or
// "Spec"; a method's only starts so.
bool is_function_test_name(std::string_view name);
bool is_method_test_name(std::string_view name);

// A function held by a variable: `const f = () => …`, `let g = function () {}`, or one whose type says it is
// callable (`const map: { <A>(…): … } = dual(…)`, `let h: (x: X) => Y`); lines from `statement`.
std::optional<db::Node> variable_function(TSNode statement, TSNode declarator, const SourceFile& file);

// A function assigned to a member, `a.b.c = function () {}`, named `c` with the fqn path "::" "a.b.c" until
// `attach_member_functions` finds its owner.
struct MemberFunction {
  db::Node node;
  std::string owner;  // `Foo` of `Foo.prototype.bar` and `Foo.bar`; empty for deeper paths
};
// None unless the expression statement assigns a function to a member path of plain names.
std::optional<MemberFunction> member_function(TSNode statement, const SourceFile& file);
// Appends the member functions to the nodes: one whose owner is a class or function of the file becomes
// that node's method (fqn owner "::" name) with a CONTAINS relation; the others stay functions.
void attach_member_functions(std::vector<MemberFunction>& members, std::string_view path, ParseResult& out);

db::Node new_js_node(const SourceFile& file, TSNode lines_from, std::string type, std::string_view name,
                     std::string fqn);

}  // namespace zarn::parser::js_ts
