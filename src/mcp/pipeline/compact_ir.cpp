#include "mcp/pipeline/compact_ir.hpp"

#include <algorithm>
#include <variant>

#include "base/overloaded.hpp"
#include "ir/codec/opcodes.hpp"
#include "ir/dictionary.hpp"

namespace zarn::mcp::pipeline {
namespace {

using ir::IrInstruction;
using ir::IrOpcode;
using ir::IrOperand;

// One rendering: the output, its two maps, and the IR's register names.
struct Renderer {
  const KindVocabulary& vocabulary;
  const std::map<uint32_t, std::string>& names;
  CompactIrText out;

  // The register's dictionary word, entered in the map when the IR names it; none past the dictionary.
  std::optional<std::string_view> register_word(uint32_t number) {
    const std::optional<std::string_view> word = ir::dictionary::register_word(number);
    if (!word) return std::nullopt;
    if (const auto name = names.find(number); name != names.end()) {
      out.registers_used.emplace(number, RegisterName{*word, name->second});
    }
    return word;
  }

  void render_operand(const IrOperand& operand) {
    std::string& text = out.text;
    std::visit(Overloaded{
                   [&](const ir::Register& r) {
                     text += ' ';
                     if (const auto word = register_word(r.number)) {
                       text.append(*word);
                     } else {
                       text += 'v' + std::to_string(r.number);
                     }
                   },
                   [&](const ir::Literal& l) { text.append(" ").append(l.text); },
                   [&](const ir::TypeRef& t) { text.append(":").append(t.text); },
                   [&](const ir::External& e) { text.append(" ").append(e.text); },
                   [&](const ir::Params& p) {
                     text += " (";
                     for (size_t i = 0; i < p.params.size(); ++i) {
                       if (i > 0) text += ' ';
                       render_param_name(p.params[i].name);
                       if (p.params[i].type_ref) text.append(":").append(*p.params[i].type_ref);
                     }
                     text += ')';
                   },
                   [](const ir::Modifier&) {},
                   [](const ir::Block&) {},
               },
               operand);
  }

  void render_param_name(const ir::IrParamName& name) {
    if (const auto* external = std::get_if<ir::External>(&name)) {
      out.text.append(external->text);
    } else if (const auto word = register_word(std::get<ir::Register>(name).number)) {
      out.text.append(*word);
    }
  }

  void render_instruction(const IrInstruction& instruction, size_t depth) {
    const auto& operands = instruction.operands;
    const bool bare_kind = instruction.opcode == IrOpcode::VarDecl || instruction.opcode == IrOpcode::Unknown;
    if (bare_kind && operands.size() == 1 &&
        (std::holds_alternative<ir::Register>(operands[0]) ||
         std::holds_alternative<ir::Literal>(operands[0]) ||
         std::holds_alternative<ir::External>(operands[0]))) {
      render_operand(operands[0]);
      return;
    }

    std::vector<std::string_view> modifiers;
    for (const IrOperand& operand : operands) {
      const auto* modifier = std::get_if<ir::Modifier>(&operand);
      if (!modifier) continue;
      if (const auto word = vocabulary.word(modifier->opcode)) {
        modifiers.push_back(*word);
        out.kinds_used.emplace(modifier->opcode, *word);
      }
    }

    if (opens_line(instruction) && (depth > 0 || !out.text.empty())) {
      out.text += '\n';
      out.text.append(depth, ' ');
    }
    if (const auto word = vocabulary.word(instruction.opcode)) {
      if (!out.text.empty() && out.text.back() != ' ' && out.text.back() != '\n') out.text += ' ';
      out.text.append(*word);
      for (std::string_view modifier : modifiers) out.text.append(".").append(modifier);
      out.kinds_used.emplace(instruction.opcode, *word);
    }

    for (const IrOperand& operand : operands) {
      if (const auto* block = std::get_if<ir::Block>(&operand)) {
        for (const IrInstruction& nested : block->instructions) render_instruction(nested, depth + 1);
      } else {
        render_operand(operand);
      }
    }
  }

  // A block starts a line; an Unknown one only when it also has an operand to show.
  static bool opens_line(const IrInstruction& instruction) {
    const auto is_block = [](const IrOperand& o) { return std::holds_alternative<ir::Block>(o); };
    if (std::ranges::none_of(instruction.operands, is_block)) return false;
    if (instruction.opcode != IrOpcode::Unknown) return true;
    return std::ranges::any_of(instruction.operands, [&](const IrOperand& o) {
      return !is_block(o) && !std::holds_alternative<ir::Modifier>(o);
    });
  }
};

}  // namespace

CompactIrText render_ir_compact(const KindVocabulary& vocabulary, const ir::ZarnIR& ir) {
  Renderer renderer{vocabulary, ir.mapping_table.registers, {}};
  for (const IrInstruction& instruction : ir.instructions) renderer.render_instruction(instruction, 0);
  std::string& text = renderer.out.text;
  text.erase(0, std::min(text.find_first_not_of('\n'), text.size()));
  return std::move(renderer.out);
}

void CompactLegend::add(const CompactIrText& rendering) {
  kinds.insert(rendering.kinds_used.begin(), rendering.kinds_used.end());
  for (const auto& [number, name] : rendering.registers_used) {
    auto& [word, sources] = registers[number];
    word = name.word;
    if (std::ranges::find(sources, name.source) == sources.end()) sources.push_back(name.source);
  }
}

std::string render_compact_legend(const CompactLegend& legend) {
  std::string out;
  if (!legend.kinds.empty()) {
    out += "Legend (kinds):";
    for (const auto& [opcode, word] : legend.kinds) {
      out.append(out.back() == ':' ? " " : ", ")
          .append(word)
          .append("=")
          .append(ir::codec::opcode_name(opcode));
    }
    out += '\n';
  }
  if (!legend.registers.empty()) {
    out += "Legend (names):";
    for (const auto& [number, entry] : legend.registers) {
      out.append(out.back() == ':' ? " " : ", ").append(entry.first) += '=';
      for (size_t i = 0; i < entry.second.size(); ++i) out.append(i > 0 ? "|" : "").append(entry.second[i]);
    }
    out += '\n';
  }
  return out;
}

}  // namespace zarn::mcp::pipeline
