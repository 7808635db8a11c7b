#include <fmt/core.h>

#include "base/text.hpp"
#include "ir/codec/json.hpp"
#include "ir/codec/opcodes.hpp"

namespace zarn::ir::codec {
namespace {

class Writer {
public:
  std::string take() { return std::move(out_); }

  void string(std::string_view text) {
    out_ += '"';
    size_t pos = 0;
    while (pos < text.size()) {
      const size_t start = pos;
      const char32_t c = text::decode(text, pos);
      switch (c) {
        case '"':
          out_ += "\\\"";
          break;
        case '\\':
          out_ += "\\\\";
          break;
        case '\b':
          out_ += "\\b";
          break;
        case '\t':
          out_ += "\\t";
          break;
        case '\n':
          out_ += "\\n";
          break;
        case '\f':
          out_ += "\\f";
          break;
        case '\r':
          out_ += "\\r";
          break;
        default:
          if (c < 0x20) {
            fmt::format_to(std::back_inserter(out_), "\\u{:04x}", static_cast<uint32_t>(c));
          } else if (c == text::kReplacement) {
            text::append_utf8(out_, c);  // the bytes may have been invalid: write the character itself
          } else {
            out_.append(text, start, pos - start);
          }
      }
    }
    out_ += '"';
  }

  void optional_string(const std::optional<std::string>& text) {
    if (text) {
      string(*text);
    } else {
      out_ += "null";
    }
  }

  void number(uint32_t value) { fmt::format_to(std::back_inserter(out_), "{}", value); }

  void key(std::string_view name) {
    out_ += '"';
    out_ += name;
    out_ += "\":";
  }

  void punct(char c) { out_ += c; }

  template <typename T, typename Each>
  void array(const std::vector<T>& items, Each&& each) {
    out_ += '[';
    for (size_t i = 0; i < items.size(); ++i) {
      if (i > 0) out_ += ',';
      each(items[i]);
    }
    out_ += ']';
  }

  void instructions(const std::vector<IrInstruction>& list) {
    array(list, [&](const IrInstruction& instruction) { this->instruction(instruction); });
  }

  void instruction(const IrInstruction& instruction) {
    key_first("opcode");
    string(opcode_name(instruction.opcode));
    key_next("operands");
    array(instruction.operands, [&](const IrOperand& operand) { this->operand(operand); });
    key_next("span");
    const SourceSpan& span = instruction.span;
    key_first("start_line");
    number(span.start_line);
    key_next("end_line");
    number(span.end_line);
    key_next("start_col");
    number(span.start_col);
    key_next("end_col");
    number(span.end_col);
    out_ += "}}";
  }

  void operand(const IrOperand& operand) {
    std::visit(
        [&](const auto& value) {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, Register>) {
            key_first("Register");
            number(value.number);
          } else if constexpr (std::is_same_v<T, Literal>) {
            key_first("Literal");
            string(value.text);
          } else if constexpr (std::is_same_v<T, TypeRef>) {
            key_first("TypeRef");
            string(value.text);
          } else if constexpr (std::is_same_v<T, Modifier>) {
            key_first("Modifier");
            string(opcode_name(value.opcode));
          } else if constexpr (std::is_same_v<T, Block>) {
            key_first("Block");
            instructions(value.instructions);
          } else if constexpr (std::is_same_v<T, External>) {
            key_first("External");
            string(value.text);
          } else {
            key_first("Params");
            array(value.params, [&](const IrParam& param) { this->param(param); });
          }
        },
        operand);
    out_ += '}';
  }

  void param(const IrParam& param) {
    key_first("name");
    if (const auto* reg = std::get_if<Register>(&param.name)) {
      key_first("Register");
      number(reg->number);
    } else {
      key_first("External");
      string(std::get<External>(param.name).text);
    }
    out_ += '}';
    key_next("type_ref");
    optional_string(param.type_ref);
    key_next("default");
    optional_string(param.default_value);
    out_ += '}';
  }

  void mapping_table(const MappingTable& table) {
    key_first("registers");
    out_ += '{';
    bool first = true;
    for (const auto& [number, name] : table.registers) {
      if (!first) out_ += ',';
      first = false;
      fmt::format_to(std::back_inserter(out_), "\"{}\":", number);
      string(name);
    }
    out_ += '}';
    key_next("externals");
    array(table.externals, [&](const std::string& name) { string(name); });
    key_next("node_name");
    string(table.node_name);
    key_next("original_signature");
    optional_string(table.original_signature);
    out_ += '}';
  }

  // Opens an object with its first key.
  void key_first(std::string_view name) {
    out_ += '{';
    key(name);
  }
  void key_next(std::string_view name) {
    out_ += ',';
    key(name);
  }

private:
  std::string out_;
};

}  // namespace

std::string instructions_to_json(const std::vector<IrInstruction>& instructions) {
  Writer writer;
  writer.instructions(instructions);
  return writer.take();
}

std::string to_json(const ZarnIR& ir) {
  Writer writer;
  writer.key_first("file_path");
  writer.string(ir.file_path);
  writer.key_next("language");
  writer.string(ir.language);
  writer.key_next("instructions");
  writer.instructions(ir.instructions);
  writer.key_next("mapping_table");
  writer.mapping_table(ir.mapping_table);
  writer.key_next("content_hash");
  writer.string(ir.content_hash);
  writer.punct('}');
  return writer.take();
}

}  // namespace zarn::ir::codec
