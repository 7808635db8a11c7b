#pragma once
// Internal to the parser layer: the cleaning half of the doc-comment reader, apart from the tree. The
// comments a declaration's walk gathered become one docstring: markers stripped, magic comments and help
// keywords dropped, C# XML documentation resolved, licence headers refused, the length bounded and secrets
// masked. Pure: any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::parser {

// How a language writes its doc comments.
enum class DocCommentStyle { Slash, XmlDoc, Hash, PowerShell, Lua, OCaml };

inline constexpr size_t kMaxDocLines = 8;
inline constexpr size_t kMaxDocstringBytes = 600;

// The comments' texts, topmost first, as one docstring; none when nothing is left or it is a licence.
std::optional<std::string> clean_doc_comments(const std::vector<std::string_view>& comments,
                                              DocCommentStyle style);

}  // namespace zarn::parser
