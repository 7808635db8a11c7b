#include "ir/codec/encode.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "base/error.hpp"
#include "base/hash.hpp"
#include "ir/codec/json.hpp"
#include "ir/codec/opcodes.hpp"
#include "ir/normalize.hpp"
#include "parser/flat_tree.hpp"

namespace zarn::ir::codec {
namespace {

using parser::FlatNode;
using parser::FlatTree;
using parser::Language;

constexpr size_t kHashDigits = 12;
constexpr std::string_view kGrammarRefused = "Failed to set language for IR encoding";

// In the order of `Language`.
constexpr std::array<std::string_view, parser::kLanguageCount> kIrNames{
    "typescript", "typescripttsx", "javascript", "javascriptjsx", "python",       "go",         "rust",
    "java",       "csharp",        "c",          "cpp",           "ruby",         "bash",       "kotlin",
    "scala",      "swift",         "dart",       "elixir",        "haskell",      "ocaml",      "lua",
    "r",          "php",           "zig",        "hcl",           "objc",         "dockerfile", "clojure",
    "fsharp",     "sql",           "powershell", "groovy",        "julia",        "vue",        "svelte",
    "astro",      "razor",         "css",        "markdown",      "json_manifest"};

// Punctuation and operators, and the named kinds that only wrap what they hold.
constexpr std::string_view kTransparentTokens[] = {"!",  "%",  "&",  "(",  ")",  "*",  "+",  ",",  "-",  ".",
                                                   "/",  ":",  ";",  "<",  "=",  ">",  "[",  "]",  "^",  "{",
                                                   "|",  "}",  "~",  "=>", "->", "==", "!=", "<=", ">=", "+=",
                                                   "-=", "*=", "/=", "&&", "||", "++", "--", "**"};
constexpr std::string_view kTransparentKinds[] = {"pair",
                                                  "module",
                                                  "program",
                                                  "source_file",
                                                  "pair_pattern",
                                                  "statement_block",
                                                  "translation_unit",
                                                  "expression_statement",
                                                  "parenthesized_expression"};

// The opcodes that leaves of an unmapped kind fall back to.
constexpr std::string_view kValueLeaves[] = {
    "float", "string", "number", "integer", "identifier", "string_literal", "property_identifier"};
constexpr std::string_view kTypeLeaves[] = {"type_identifier", "type_annotation"};

// Leaf kinds whose text is a name that may be a register, and those whose text is a type.
constexpr std::string_view kNameKinds[] = {"identifier", "property_identifier",
                                           "shorthand_property_identifier",
                                           "shorthand_property_identifier_pattern"};
constexpr std::string_view kTypeKinds[] = {"type_identifier", "predefined_type", "type_annotation",
                                           "simple_type", "generic_type"};

template <size_t N>
bool contains(const std::string_view (&kinds)[N], std::string_view kind) {
  return std::ranges::find(kinds, kind) != std::end(kinds);
}

// Keywords share their text with named kinds ("yield", "module", "lambda"): an anonymous token is never
// looked up as one.
bool is_transparent(const FlatNode& node) {
  return contains(kTransparentTokens, node.kind) || (node.named && contains(kTransparentKinds, node.kind));
}

SourceSpan span_of(const FlatNode& node) {
  return {.start_line = node.start_row,
          .end_line = node.end_row,
          .start_col = node.start_column,
          .end_col = node.end_column};
}

class Encoder {
public:
  Encoder(const FlatTree& tree, std::string_view source, KindTable table, normalize::DeclaredNames names)
      : tree_(tree), source_(source), table_(std::move(table)), names_(std::move(names)) {}

  // The instructions of the root's children. Walks with a stack of its own, one frame for each node with
  // children on the way down, so that no depth of tree can exhaust the thread's stack.
  std::vector<IrInstruction> encode_children() {
    std::vector<Frame> stack;
    stack.push_back({.node = &tree_.root(), .next = tree_.root().first_child});
    for (;;) {
      Frame& frame = stack.back();
      if (frame.next == FlatNode::kNone) {
        if (stack.size() == 1) return std::move(frame.out);
        Frame done = std::move(frame);
        stack.pop_back();
        close(done, stack.back().out);
        continue;
      }
      const FlatNode& child = tree_.nodes[frame.next];
      frame.next = child.next_sibling;
      if (!child.has_children()) {
        if (!is_transparent(child)) frame.out.push_back(leaf(child, leaf_opcode(child)));
      } else if (stack.size() == kMaxNesting) {
        // The last level: the subtree as it stands in the source.
        const IrOpcode opcode = is_transparent(child) ? IrOpcode::Unknown : opcode_of(child);
        frame.out.push_back({opcode, {Literal{std::string(text(child))}}, span_of(child)});
      } else {
        stack.push_back({.node = &child, .next = child.first_child});
      }
    }
  }

private:
  struct Frame {
    const FlatNode* node;
    uint32_t next;  // the child to visit next
    std::vector<IrInstruction> out;
  };

  std::string_view text(const FlatNode& node) const {
    return source_.substr(node.start_byte, node.end_byte - node.start_byte);
  }

  IrOpcode opcode_of(const FlatNode& node) const {
    if (!node.named) return IrOpcode::Unknown;
    const auto it = table_.find(node.kind);
    return it == table_.end() ? IrOpcode::Unknown : it->second;
  }

  IrOpcode leaf_opcode(const FlatNode& node) const {
    const IrOpcode opcode = opcode_of(node);
    if (opcode != IrOpcode::Unknown || !node.named) return opcode;
    if (contains(kValueLeaves, node.kind)) return IrOpcode::VarDecl;
    if (contains(kTypeLeaves, node.kind)) return IrOpcode::TypeAlias;
    return IrOpcode::Unknown;
  }

  IrOperand leaf_operand(const FlatNode& node) const {
    const std::string_view value = text(node);
    if (node.named && contains(kNameKinds, node.kind)) {
      const auto it = names_.find(value);
      if (it != names_.end()) return Register{it->second};
      return External{std::string(value)};
    }
    if (node.named && contains(kTypeKinds, node.kind)) return TypeRef{std::string(value)};
    return Literal{std::string(value)};
  }

  IrInstruction leaf(const FlatNode& node, IrOpcode opcode) const {
    return {opcode, {leaf_operand(node)}, span_of(node)};
  }

  // A node whose children have all been visited: a block of what they gave, its own text when they gave
  // nothing but its kind means something, or nothing at all.
  void close(Frame& done, std::vector<IrInstruction>& out) const {
    const FlatNode& node = *done.node;
    const IrOpcode opcode = is_transparent(node) ? IrOpcode::Unknown : opcode_of(node);
    if (!done.out.empty()) {
      out.push_back({opcode, {Block{std::move(done.out)}}, span_of(node)});
    } else if (opcode != IrOpcode::Unknown) {
      out.push_back(leaf(node, opcode));
    }
  }

  const FlatTree& tree_;
  std::string_view source_;
  KindTable table_;
  normalize::DeclaredNames names_;
};

// A grammar that the runtime refuses fails as such; any other failure is one of parsing the source.
FlatTree parse_source(Language language, std::string_view source) {
  try {
    return parser::parse_flat_tree(language, source, kGrammarRefused);
  } catch (Error& e) {
    if (e.message() == kGrammarRefused) throw;
    throw std::move(e).context("Failed to parse source for IR encoding");
  }
}

}  // namespace

std::string_view ir_language_name(Language language) {
  return kIrNames[parser::index_of(language)];
}

std::string content_hash(std::string_view bytes) {
  return hash::blake3_hex(bytes).substr(0, kHashDigits);
}

ZarnIR encode(std::string_view source, Language language, std::string_view file_path,
              std::string_view node_name) {
  ZarnIR ir{.file_path = std::string(file_path),
            .language = std::string(ir_language_name(language)),
            .mapping_table = {.node_name = std::string(node_name)}};
  if (source.empty() || !parser::has_grammar(language)) {
    ir.content_hash = content_hash(source);
    return ir;
  }
  const FlatTree tree = parse_source(language, source);
  normalize::DeclaredNames names =
      normalize::collect_declared_names(tree, source, language, ir.mapping_table);
  ir.instructions = Encoder(tree, source, opcode_table(language), std::move(names)).encode_children();
  ir.content_hash = content_hash(instructions_to_json(ir.instructions));
  return ir;
}

}  // namespace zarn::ir::codec
