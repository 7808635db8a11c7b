#pragma once
// Internal to the parser layer: the docstring of a declaration from the documentation comment written
// directly above it, for the languages whose walkers use the shared builders. Markers are stripped, C# XML
// documentation tags resolved, licence and copyright headers refused, the length bounded and secrets
// masked. Pure apart from reading the tree: any thread.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parser/sibling_trail.hpp"

namespace zarn::parser {

// How a language writes its doc comments.
enum class DocCommentStyle { Slash, XmlDoc, Hash, PowerShell, Lua, OCaml };

inline constexpr size_t kMaxDocLines = 8;
inline constexpr uint32_t kMaxRowsAboveDeclaration = 2;  // one blank line between comment and declaration
inline constexpr size_t kMaxDocstringBytes = 600;

// The docstring of `node`, which must be the node `trail` stands at; none for a language outside the
// table, for no doc comment, and for a licence header.
std::optional<std::string> extract_doc_comment(TSNode node, const SiblingTrail& trail,
                                               std::string_view source, std::string_view language);

// The cleaning half, on the texts of the comments taken, topmost first: markers stripped, lines cleaned,
// the XML tags resolved, then the licence, length and secret checks. Exposed for the tests.
std::optional<std::string> clean_doc_comments(const std::vector<std::string_view>& comments,
                                              DocCommentStyle style);

}  // namespace zarn::parser
