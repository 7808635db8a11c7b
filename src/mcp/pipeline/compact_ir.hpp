#pragma once
// The compact rendering of code for the pipeline's "v2" answers: each IR instruction as a short kind word
// with its modifiers joined by dots, then its operands, with locals shown as words of the IR name
// dictionary and nested blocks on new, indented lines. It is a lossy outline, read with the legend of the
// kind words and names it used. Pure, apart from the process-wide dictionary: any thread.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ir/record.hpp"

namespace zarn::mcp::pipeline {

struct KindWord {
  ir::IrOpcode opcode;
  std::string_view word;  // lower-case ASCII, 3 to 9 letters
};
// One word for every opcode but Unknown; ConstDecl and the Const modifier share "const", which reads back
// as ConstDecl. Every reader of compact text uses this table.
inline constexpr size_t kKindWordCount = ir::kOpcodeCount - 1;
extern const std::array<KindWord, kKindWordCount> kind_word_table;

struct KindVocabulary {
  std::array<std::string_view, 256> words;  // by opcode value; empty for none
  std::unordered_map<std::string_view, ir::IrOpcode> opcodes;

  std::optional<std::string_view> word(ir::IrOpcode opcode) const {
    const auto value = static_cast<uint16_t>(opcode);
    if (value >= words.size() || words[value].empty()) return std::nullopt;
    return words[value];
  }
};
// Built once for a rendering pass and passed to every rendering of it.
KindVocabulary build_kind_vocabulary();

struct RegisterName {
  std::string_view word;  // the dictionary word the text shows
  std::string source;     // the identifier in the code
  bool operator==(const RegisterName&) const = default;
};

struct CompactIrText {
  std::string text;
  std::map<ir::IrOpcode, std::string_view> kinds_used;  // kinds written, and modifiers with a word
  std::map<uint32_t, RegisterName> registers_used;      // registers shown by a word that the IR names
};

CompactIrText render_ir_compact(const KindVocabulary& vocabulary, const ir::ZarnIR& ir);

// The one legend of an answer's compact renderings: the kind words by opcode, each register's word with
// the identifiers it stood for (a register number is local to one rendering, so one word may stand for
// several), in order of first use.
struct CompactLegend {
  std::map<ir::IrOpcode, std::string_view> kinds;
  std::map<uint32_t, std::pair<std::string_view, std::vector<std::string>>> registers;

  void add(const CompactIrText& rendering);
  bool empty() const { return kinds.empty() && registers.empty(); }
};
// "Legend (kinds): func=FnDecl, ret=Return\nLegend (names): ace=count, bay=items|list\n", by opcode value
// and by register number; a line with nothing to list is left out, and an empty legend is an empty text.
std::string render_compact_legend(const CompactLegend& legend);

}  // namespace zarn::mcp::pipeline
