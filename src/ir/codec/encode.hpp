#pragma once
// Encoding a piece of source (as a rule one symbol's code) into the code IR: one instruction for each
// syntax node that carries meaning, local names as registers, and a short hash of the instructions by
// which the V-REF cache files the record. Each call parses once with its own parser: any thread.

#include <string>
#include <string_view>

#include "ir/record.hpp"
#include "parser/language.hpp"

namespace zarn::ir::codec {

// Throws "Failed to set language for IR encoding", with the grammar's version as the cause, when the runtime
// refuses the grammar, and "Failed to parse source for IR encoding" when the parser gives no tree. A syntax
// error is no failure. Trees deeper than `kMaxNesting` are cut:
// a subtree at the last level becomes one instruction with the subtree's text as a `Literal`.
ZarnIR encode(std::string_view source, parser::Language language, std::string_view file_path,
              std::string_view node_name);

// The record's `language`: "typescript", "typescripttsx", "javascriptjsx", "csharp", "json_manifest", ...
std::string_view ir_language_name(parser::Language language);

// The first 12 lower-case hex digits of the bytes' BLAKE3 digest.
std::string content_hash(std::string_view bytes);

}  // namespace zarn::ir::codec
