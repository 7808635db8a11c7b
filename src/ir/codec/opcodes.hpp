#pragma once
// Opcode names, keywords and the table from a grammar's node kinds to opcodes. The JSON form writes and
// reads opcodes by name, the text renderer prints their keywords, the context pipeline's legend prints
// their names, and the encoder looks every syntax node's kind up in the table. Pure: any thread.

#include <optional>
#include <string_view>
#include <unordered_map>

#include "ir/record.hpp"
#include "parser/language.hpp"

namespace zarn::ir::codec {

// "FnDecl", "ElseIf", ...: the enumerator's own name, capitals and all.
std::string_view opcode_name(IrOpcode opcode);
// The opcode of exactly that name; none for any other text.
std::optional<IrOpcode> opcode_from_name(std::string_view name);
// The word the text renderer prints: "function", "else if", "=>"; empty for the 26 opcodes without one.
std::string_view opcode_keyword(IrOpcode opcode);

// Node kind to opcode, keys compared byte for byte; a kind that is missing stands for `Unknown`.
using KindTable = std::unordered_map<std::string_view, IrOpcode>;

// The kinds every language shares, then the language's own, which win over a shared kind.
KindTable opcode_table(parser::Language language);

}  // namespace zarn::ir::codec
