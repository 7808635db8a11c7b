#pragma once
// Internal to the parser layer: the docstring of a declaration from the documentation comment written
// directly above it, for the languages whose walkers use the shared builders. Markers are stripped, C# XML
// documentation tags resolved, licence and copyright headers refused, the length bounded and secrets
// masked. Pure apart from reading the tree: any thread.

#include <optional>
#include <string>
#include <string_view>

#include "parser/doc_comment_clean.hpp"
#include "parser/sibling_trail.hpp"

namespace zarn::parser {

inline constexpr uint32_t kMaxRowsAboveDeclaration = 2;  // one blank line between comment and declaration

// The docstring of `node`, which must be the node `trail` stands at; none for a language outside the
// table, for no doc comment, and for a licence header.
std::optional<std::string> extract_doc_comment(TSNode node, const SiblingTrail& trail,
                                               std::string_view source, std::string_view language);

}  // namespace zarn::parser
