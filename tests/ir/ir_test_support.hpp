#pragma once
// A one-line form of instruction trees, for exact comparisons in tests: `Opcode"literal"`, `Opcode=external`,
// `Opcode$register`, `Opcode:type`, and `Opcode[...]` for a block, siblings separated by blanks.

#include <string>
#include <vector>

#include "ir/codec/opcodes.hpp"
#include "ir/record.hpp"

namespace zarn::ir::testing {

inline void outline(const std::vector<IrInstruction>& list, std::string& out) {
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ' ';
    out += codec::opcode_name(list[i].opcode);
    for (const IrOperand& operand : list[i].operands) {
      if (const auto* reg = std::get_if<Register>(&operand)) {
        out += "$" + std::to_string(reg->number);
      } else if (const auto* literal = std::get_if<Literal>(&operand)) {
        out += "\"" + literal->text + "\"";
      } else if (const auto* external = std::get_if<External>(&operand)) {
        out += "=" + external->text;
      } else if (const auto* type = std::get_if<TypeRef>(&operand)) {
        out += ":" + type->text;
      } else if (const auto* block = std::get_if<Block>(&operand)) {
        out += '[';
        outline(block->instructions, out);
        out += ']';
      } else {
        out += "?";
      }
    }
  }
}

inline std::string outline(const std::vector<IrInstruction>& list) {
  std::string out;
  outline(list, out);
  return out;
}

}  // namespace zarn::ir::testing
