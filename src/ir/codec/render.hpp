#pragma once
// The code IR as readable pseudo-source for agents, and the name a signature declares. The expansion tool
// renders a stored V-REF; the context pipeline and the daemon name symbols. Pure: any thread.

#include <optional>
#include <string>
#include <string_view>

#include "ir/record.hpp"

namespace zarn::ir::codec {

// One keyword for each instruction that has one, its operands after it, nested blocks in braces and
// indented by four blanks a level. An instruction without a keyword adds its operands to the line before.
// A register without a name in the mapping table is written "v" and its number.
std::string decode_to_text(const ZarnIR& ir);

// The name declared in a signature or name text: the word after the last declaration keyword ("fn",
// "class", ... in any ASCII case) that has one, else the last word before the first "(", else the last
// word. Words are runs of Unicode letters, digits and "_". None for a text without words.
std::optional<std::string_view> declared_name(std::string_view text);

}  // namespace zarn::ir::codec
