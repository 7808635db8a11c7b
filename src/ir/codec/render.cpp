#include "ir/codec/render.hpp"

#include <fmt/core.h>

#include <vector>

#include "base/text.hpp"
#include "ir/codec/opcodes.hpp"

namespace zarn::ir::codec {
namespace {

constexpr std::string_view kIndent = "    ";

constexpr std::string_view kDeclarationKeywords[] = {"fn",     "def",      "enum",     "impl",   "func",
                                                     "type",   "class",    "trait",    "struct", "record",
                                                     "module", "function", "interface"};

class Renderer {
public:
  explicit Renderer(const MappingTable& table) : table_(table) {}

  std::string take() { return std::move(out_); }

  // Depth is bounded by the record's nesting, which the encoder and the reader keep to `kMaxNesting`.
  void instruction(const IrInstruction& instruction, size_t depth) {
    const std::string_view keyword = opcode_keyword(instruction.opcode);
    if (!keyword.empty()) {
      indent(depth);
      out_ += keyword;
    }
    for (const IrOperand& operand : instruction.operands) this->operand(operand, depth);
    if (!keyword.empty() && !out_.empty() && !out_.ends_with('\n')) out_ += '\n';
  }

private:
  void indent(size_t depth) {
    for (size_t i = 0; i < depth; ++i) out_ += kIndent;
  }

  void register_name(uint32_t number) {
    const auto it = table_.registers.find(number);
    if (it != table_.registers.end()) {
      out_ += it->second;
    } else {
      fmt::format_to(std::back_inserter(out_), "v{}", number);
    }
  }

  void operand(const IrOperand& operand, size_t depth) {
    if (const auto* reg = std::get_if<Register>(&operand)) {
      out_ += ' ';
      register_name(reg->number);
    } else if (const auto* literal = std::get_if<Literal>(&operand)) {
      out_ += ' ';
      out_ += literal->text;
    } else if (const auto* external = std::get_if<External>(&operand)) {
      out_ += ' ';
      out_ += external->text;
    } else if (const auto* type = std::get_if<TypeRef>(&operand)) {
      out_ += ": ";
      out_ += type->text;
    } else if (const auto* modifier = std::get_if<Modifier>(&operand)) {
      const std::string_view keyword = opcode_keyword(modifier->opcode);
      if (!keyword.empty()) {
        out_ += ' ';
        out_ += keyword;
      }
    } else if (const auto* block = std::get_if<Block>(&operand)) {
      out_ += " {\n";
      for (const IrInstruction& nested : block->instructions) instruction(nested, depth + 1);
      indent(depth);
      out_ += "}\n";
    } else {
      params(std::get<Params>(operand));
    }
  }

  void params(const Params& params) {
    out_ += '(';
    for (size_t i = 0; i < params.params.size(); ++i) {
      const IrParam& param = params.params[i];
      if (i > 0) out_ += ", ";
      if (const auto* reg = std::get_if<Register>(&param.name)) {
        register_name(reg->number);
      } else {
        out_ += std::get<External>(param.name).text;
      }
      if (param.type_ref) {
        out_ += ": ";
        out_ += *param.type_ref;
      }
    }
    out_ += ')';
  }

  const MappingTable& table_;
  std::string out_;
};

std::vector<std::string_view> words(std::string_view text) {
  std::vector<std::string_view> out;
  size_t pos = 0;
  size_t start = std::string_view::npos;
  while (pos < text.size()) {
    const size_t here = pos;
    const char32_t c = text::decode(text, pos);
    const bool in_word = c == '_' || text::is_alphanumeric(c);
    if (in_word && start == std::string_view::npos) start = here;
    if (!in_word && start != std::string_view::npos) {
      out.push_back(text.substr(start, here - start));
      start = std::string_view::npos;
    }
  }
  if (start != std::string_view::npos) out.push_back(text.substr(start));
  return out;
}

bool is_declaration_keyword(std::string_view word) {
  for (const std::string_view keyword : kDeclarationKeywords)
    if (text::equals_ignore_ascii_case(word, keyword)) return true;
  return false;
}

}  // namespace

std::string decode_to_text(const ZarnIR& ir) {
  Renderer renderer(ir.mapping_table);
  for (const IrInstruction& instruction : ir.instructions) renderer.instruction(instruction, 0);
  return renderer.take();
}

std::optional<std::string_view> declared_name(std::string_view text) {
  const std::vector<std::string_view> all = words(text);
  for (size_t i = all.size(); i-- > 1;)
    if (is_declaration_keyword(all[i - 1])) return all[i];
  if (const size_t paren = text.find('('); paren != std::string_view::npos) {
    const std::vector<std::string_view> before = words(text.substr(0, paren));
    if (!before.empty()) return before.back();
  }
  if (all.empty()) return std::nullopt;
  return all.back();
}

}  // namespace zarn::ir::codec
