#include <algorithm>
#include <array>
#include <bitset>

#include "base/error.hpp"
#include "ir/codec/json.hpp"
#include "ir/codec/json_reader.hpp"
#include "ir/codec/opcodes.hpp"

namespace zarn::ir::codec {
namespace {

// Enough for every record the encoder makes: an instruction at the deepest level lies at depth
// 4 * kMaxNesting - 1, and a parameter name in its operands five levels further down.
constexpr int kMaxDepth = 4 * static_cast<int>(kMaxNesting) + 4;

template <size_t N>
struct RecordShape {
  std::string_view name;
  std::array<std::string_view, N> fields;
  std::bitset<N> optional;
};

constexpr RecordShape<5> kZarnIR{
    "ZarnIR", {"file_path", "language", "instructions", "mapping_table", "content_hash"}, {}};
constexpr RecordShape<3> kInstruction{"IrInstruction", {"opcode", "operands", "span"}, {}};
constexpr RecordShape<4> kSpan{"SourceSpan", {"start_line", "end_line", "start_col", "end_col"}, {}};
constexpr RecordShape<3> kParam{"IrParam", {"name", "type_ref", "default"}, 0b110};
constexpr RecordShape<4> kMappingTable{
    "MappingTable", {"registers", "externals", "node_name", "original_signature"}, 0b1000};

constexpr std::array<std::string_view, 7> kOperandCases{"Register", "Literal",  "TypeRef", "Modifier",
                                                        "Block",    "External", "Params"};
constexpr std::array<std::string_view, 2> kParamNameCases{"Register", "External"};

class RecordReader {
public:
  explicit RecordReader(std::string_view text) : in_(text, kMaxDepth) {}

  ZarnIR document() {
    const char first = in_.peek();
    if (first != '{' && first != '[') in_.fail("expected a ZarnIR object");
    ZarnIR ir;
    record(kZarnIR, [&](size_t field) {
      switch (field) {
        case 0:
          ir.file_path = in_.string();
          break;
        case 1:
          ir.language = in_.string();
          break;
        case 2:
          ir.instructions = instructions();
          break;
        case 3:
          ir.mapping_table = mapping_table();
          break;
        default:
          ir.content_hash = in_.string();
      }
    });
    in_.expect_end();
    return ir;
  }

private:
  // A record as an object of its fields, in any order, or as an array of all of them in order.
  template <size_t N, typename Field>
  void record(const RecordShape<N>& shape, Field&& field) {
    if (in_.peek() == '[') {
      size_t count = 0;
      in_.array([&] {
        if (count == N) in_.fail(fmt::format("too many values for {}", shape.name));
        field(count++);
      });
      if (count < N) in_.fail(fmt::format("too few values for {}: expected {}", shape.name, N));
      return;
    }
    if (in_.peek() != '{') in_.fail(fmt::format("expected {} as an object or array", shape.name));
    std::bitset<N> seen;
    in_.object([&](const std::string& key) {
      const auto it = std::ranges::find(shape.fields, key);
      if (it == shape.fields.end()) return in_.skip_value();
      const auto index = static_cast<size_t>(it - shape.fields.begin());
      if (seen[index]) in_.fail(fmt::format("duplicate field `{}`", key));
      seen.set(index);
      field(index);
    });
    for (size_t i = 0; i < N; ++i)
      if (!seen[i] && !shape.optional[i]) in_.fail(fmt::format("missing field `{}`", shape.fields[i]));
  }

  // An object of exactly one member whose key is one of `cases`; `value(index)` reads the member's value.
  template <size_t N, typename Value>
  void one_of(std::string_view what, const std::array<std::string_view, N>& cases, Value&& value) {
    if (in_.peek() != '{') in_.fail(fmt::format("expected {} as an object of one member", what));
    size_t members = 0;
    in_.object([&](const std::string& key) {
      if (++members > 1) in_.fail(fmt::format("{} with more than one member", what));
      const auto it = std::ranges::find(cases, key);
      if (it == cases.end()) in_.fail(fmt::format("unknown {} `{}`", what, key));
      value(static_cast<size_t>(it - cases.begin()));
    });
    if (members == 0) in_.fail(fmt::format("empty {}", what));
  }

  std::optional<std::string> optional_string() {
    if (in_.null()) return std::nullopt;
    return in_.string();
  }

  IrOpcode opcode() {
    const auto named = [&](std::string_view name) {
      const std::optional<IrOpcode> opcode = opcode_from_name(name);
      if (!opcode) in_.fail(fmt::format("unknown opcode `{}`", name));
      return *opcode;
    };
    if (in_.peek() == '"') return named(in_.string());
    if (in_.peek() != '{') in_.fail("expected an opcode");
    std::optional<IrOpcode> found;
    in_.object([&](const std::string& key) {
      if (found) in_.fail("opcode with more than one member");
      found = named(key);
      if (!in_.null()) in_.fail("expected null after the opcode's name");
    });
    if (!found) in_.fail("empty opcode");
    return *found;
  }

  std::vector<IrInstruction> instructions() {
    std::vector<IrInstruction> list;
    in_.array([&] { list.push_back(instruction()); });
    return list;
  }

  IrInstruction instruction() {
    IrInstruction instruction;
    record(kInstruction, [&](size_t field) {
      switch (field) {
        case 0:
          instruction.opcode = opcode();
          break;
        case 1:
          in_.array([&] { instruction.operands.push_back(operand()); });
          break;
        default:
          instruction.span = span();
      }
    });
    return instruction;
  }

  SourceSpan span() {
    SourceSpan span;
    record(kSpan, [&](size_t field) {
      const uint32_t value = in_.u32();
      switch (field) {
        case 0:
          span.start_line = value;
          break;
        case 1:
          span.end_line = value;
          break;
        case 2:
          span.start_col = value;
          break;
        default:
          span.end_col = value;
      }
    });
    return span;
  }

  IrOperand operand() {
    IrOperand operand;
    one_of("operand", kOperandCases, [&](size_t index) {
      switch (index) {
        case 0:
          operand = Register{in_.u32()};
          break;
        case 1:
          operand = Literal{in_.string()};
          break;
        case 2:
          operand = TypeRef{in_.string()};
          break;
        case 3:
          operand = Modifier{opcode()};
          break;
        case 4:
          operand = Block{instructions()};
          break;
        case 5:
          operand = External{in_.string()};
          break;
        default: {
          Params params;
          in_.array([&] { params.params.push_back(param()); });
          operand = std::move(params);
        }
      }
    });
    return operand;
  }

  IrParam param() {
    IrParam param;
    record(kParam, [&](size_t field) {
      switch (field) {
        case 0:
          one_of("parameter name", kParamNameCases, [&](size_t index) {
            if (index == 0) {
              param.name = Register{in_.u32()};
            } else {
              param.name = External{in_.string()};
            }
          });
          break;
        case 1:
          param.type_ref = optional_string();
          break;
        default:
          param.default_value = optional_string();
      }
    });
    return param;
  }

  MappingTable mapping_table() {
    MappingTable table;
    record(kMappingTable, [&](size_t field) {
      switch (field) {
        case 0:
          registers(table.registers);
          break;
        case 1:
          in_.array([&] { table.externals.push_back(in_.string()); });
          break;
        case 2:
          table.node_name = in_.string();
          break;
        default:
          table.original_signature = optional_string();
      }
    });
    return table;
  }

  // A repeated number is no fault: the later name wins.
  void registers(std::map<uint32_t, std::string>& out) {
    if (in_.peek() != '{') in_.fail("expected registers as an object");
    in_.raw_key_object([&](std::string_view key) {
      uint32_t number = 0;
      if (!parse_register_key(key, number)) in_.fail(fmt::format("invalid register number `{}`", key));
      out[number] = in_.string();
    });
  }

  JsonReader in_;
};

}  // namespace

ZarnIR from_json(std::string_view text) {
  try {
    return RecordReader(text).document();
  } catch (Error& e) {
    throw std::move(e).context("Failed to deserialize ZarnIR");
  }
}

}  // namespace zarn::ir::codec
