#pragma once
// The one JSON form of the code IR. The V-REF cache stores a record's text and the expansion tool reads it
// back, possibly in another process and version; the encoder hashes the exact bytes of the instruction
// list, so the writer's output is fixed to the byte: compact, keys in field order, every key written, and
// only the escapes below. Pure: any thread.
//
// Strings escape `"`, `\`, \b \t \n \f \r and other characters below U+0020 as \u00xx (lower-case hex);
// everything else is written as its UTF-8 bytes, with invalid sequences replaced by U+FFFD so that the
// reader always takes back what was written.

#include <string>
#include <string_view>
#include <vector>

#include "ir/record.hpp"

namespace zarn::ir::codec {

std::string to_json(const ZarnIR& ir);
// Exactly what `to_json` writes under "instructions".
std::string instructions_to_json(const std::vector<IrInstruction>& instructions);

// Reads every text `to_json` writes, and besides: keys in any order, unknown keys (skipped), absent or null
// optional fields, each record as an array of its fields in order, and an opcode as `{"Name":null}`.
// Throws "Failed to deserialize ZarnIR", whose cause names the fault with its line and column.
ZarnIR from_json(std::string_view text);

}  // namespace zarn::ir::codec
