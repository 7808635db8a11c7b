#pragma once
// Internal to the JavaScript and TypeScript extractor: the pieces its walk shares with class members.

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

db::Node new_js_node(const SourceFile& file, TSNode lines_from, std::string type, std::string_view name,
                     std::string fqn);

}  // namespace zarn::parser::js_ts
