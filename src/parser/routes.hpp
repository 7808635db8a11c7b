#pragma once
// Internal to the parser layer: the routes of the languages without a grammar of their own. Each gets the
// decoded file and returns its whole result; only the component route can fail.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.hpp"
#include "parser/extractors.hpp"

namespace zarn::parser {

ParseResult parse_markdown(const SourceFile& file);
ParseResult parse_manifest(const SourceFile& file);
ParseResult parse_component(const SourceFile& file);

// Link-like strings inside a manifest entry's value, at most 16 in walk order: web addresses anywhere, and
// paths under keys that name a link ("url", "path", "repo", ...).
void collect_link_values(const Json& value, std::optional<std::string_view> key,
                         std::vector<std::string>& out);
bool looks_like_path(std::string_view s);

// A Node with the fields every route fills the same way: a fresh id, the file's path and language name.
db::Node new_node(const SourceFile& file, std::string type, std::string name, std::string fqn);

}  // namespace zarn::parser
