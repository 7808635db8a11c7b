#pragma once
// Internal to the parse driver: taking back the declarations that a grammar's error recovery swallows. A
// syntax the pinned grammar does not know (TypeScript's `import("m").T<U>` types, say) can turn the rest
// of a file into loose tokens, so that every declaration after it is lost. When the route can tell a line
// where a top-level declaration may start, the text from the first such line after the error is parsed
// again on its own and extracted in place of what the first pass made of it. Same thread as the parse.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "parser/extractors.hpp"

namespace zarn::parser {

// At most this many parses follow the first, of this much text in all, so that a file full of errors costs
// a bounded multiple of its parse, and a large one little more than its parse.
inline constexpr int kMaxReparses = 8;
inline constexpr size_t kMaxReparsedBytes = size_t{1} << 20;

// Re-parses `text` after each error region, starting after `first_error_line`, and puts what the
// extractor finds there in `result` in place of the first pass's nodes, relations and imports from that
// line on. The route must have a `restarts_at` test. `file.root` is left as it was.
void reparse_after_errors(const GrammarRoute& route, const SourceFile& file, uint32_t first_error_line,
                          ParseResult& result);

// Whether a TypeScript or JavaScript line may open a top-level declaration: one that starts at its first
// column with a declaration keyword, a decorator, a doc comment or a CommonJS export.
bool js_ts_restarts_at(std::string_view line);

}  // namespace zarn::parser
