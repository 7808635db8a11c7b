// Rust: free functions, the methods of `impl` blocks and traits, structs, enums, traits, type aliases,
// `const` and `static` items and `macro_rules!` macros, with a CONTAINS relation from a trait to its
// methods and from a type to the items of each later `impl` block for it. An `impl` for `Iter<T>`,
// `&Iter` or `iter::Iter` is one for `Iter`. Items inside inline modules are found; items inside
// functions, structs and enums are not.

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <unordered_map>

#include "base/text.hpp"
#include "parser/extractors.hpp"
#include "parser/lines.hpp"

namespace zarn::parser {
namespace {

struct ItemKind {
  std::string_view kind;
  std::string_view type;  // empty for a function, whose type depends on its place
};
constexpr std::array<ItemKind, 8> kItemKinds{{
    {"function_item", ""},
    {"struct_item", "struct"},
    {"enum_item", "enum"},
    {"trait_item", "trait"},
    {"type_item", "type_alias"},
    {"const_item", "variable"},
    {"static_item", "variable"},
    {"macro_definition", "macro"},
}};
// A method a trait declares without a body; elsewhere (an `extern` block) the kind gives no Node.
constexpr std::string_view kTraitMethodKind = "function_signature_item";

// The last segment of an attribute path that marks a test: `#[test]`, `#[tokio::test]`, `#[rstest]`, ...
constexpr std::array<std::string_view, 3> kTestAttributes{"test", "rstest", "bench"};

bool is_run_kind(std::string_view k) {
  return k == "line_comment" || k == "block_comment" || k == "attribute_item";
}

// The doc comments directly above an item, "///" and "//!" lines joined with spaces. Attributes between
// them are passed over (`/// Doc` usually stands above `#[derive(..)]`); a plain comment ends them.
std::optional<std::string> doc_comment(const std::vector<TSNode>& above, std::string_view source) {
  std::vector<std::string_view> lines;
  for (auto it = above.rbegin(); it != above.rend(); ++it) {
    if (kind(*it) == "attribute_item") continue;
    const std::string_view t = node_text(*it, source);
    if (!(t.starts_with("///") || t.starts_with("//!"))) break;
    lines.push_back(text::trim(t.substr(std::min(t.find_first_not_of('/'), t.size()))));
  }
  if (lines.empty()) return std::nullopt;
  std::string doc;
  for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
    if (it != lines.rbegin()) doc += ' ';
    doc += *it;
  }
  return doc;
}

bool is_test_attribute(TSNode item, std::string_view source) {
  const std::optional<TSNode> attribute = first_child_of_kind(item, "attribute");
  if (!attribute || ts_node_named_child_count(*attribute) == 0) return false;
  std::string_view path = node_text(ts_node_named_child(*attribute, 0), source);
  if (const size_t colons = path.rfind("::"); colons != std::string_view::npos)
    path.remove_prefix(colons + 2);
  return std::find(kTestAttributes.begin(), kTestAttributes.end(), path) != kTestAttributes.end() ||
         path.starts_with("test_") || path.ends_with("_test");
}

// Only the attributes directly above the item count, comments between them passed over.
bool has_test_attribute(const std::vector<TSNode>& above, std::string_view source) {
  return std::any_of(above.begin(), above.end(), [&](TSNode node) {
    return kind(node) == "attribute_item" && is_test_attribute(node, source);
  });
}

bool is_async(TSNode function) {
  for (TSNode child : children(function)) {
    if (kind(child) == "async") return true;
    if (kind(child) == "function_modifiers" && first_child_of_kind(child, "async")) return true;
  }
  return false;
}

// `const _: () = { .. };` names nothing: it is a scope for the `impl` blocks and items inside it.
bool is_unnamed_const(TSNode item, std::string_view source) {
  const std::optional<TSNode> name = field(item, "name");
  return !name || node_text(*name, source) == "_";
}

// Functions, and `const` and `static` items, are named under the type or trait whose block holds them.
std::optional<db::Node> item_node(const SourceFile& file, TSNode item, std::string_view type,
                                  const std::optional<std::string>& enclosing,
                                  const std::vector<TSNode>& above) {
  const std::optional<TSNode> name_node = field(item, "name");
  if (!name_node) return std::nullopt;
  const std::string name(node_text(*name_node, file.text));
  const bool is_function = type.empty();
  const bool qualified = enclosing && (is_function || type == "variable");
  std::string fqn = qualified ? fmt::format("{}::{}::{}", file.path, *enclosing, name)
                              : fmt::format("{}::{}", file.path, name);
  db::Node node = new_node(file, item, std::string(is_function ? (enclosing ? "method" : "function") : type),
                           name, std::move(fqn));
  node.signature = std::string(signature_before_brace(node_text(item, file.text)));
  node.docstring = doc_comment(above, file.text);
  node.is_exported = first_child_of_kind(item, "visibility_modifier").has_value();
  if (is_function) {
    if (const std::optional<TSNode> result = field(item, "return_type")) {
      std::string_view t = node_text(*result, file.text);
      while (t.starts_with("->")) t.remove_prefix(2);
      node.return_type = std::string(text::trim(t));
    }
    node.is_async = is_async(item);
    node.is_test = has_test_attribute(above, file.text);
  }
  return node;
}

// The name an `impl` block's type goes by: `Iter` for `Iter<T>`, `&'a Iter`, `iter::Iter` and
// `iter::Iter<T>`. Other types (slices, tuples, pointers, ...) keep their whole text.
std::string impl_type_name(TSNode type, std::string_view source) {
  const std::string_view k = kind(type);
  if (k == "generic_type" || k == "reference_type") {
    if (const std::optional<TSNode> inner = field(type, "type")) return impl_type_name(*inner, source);
  }
  if (k == "scoped_type_identifier" || k == "scoped_identifier") {
    if (const std::optional<TSNode> name = field(type, "name")) return std::string(node_text(*name, source));
  }
  return std::string(node_text(type, source));
}

// An `impl` block or a trait being walked: the type its items belong to, and the node that contains them.
struct ItemBlock {
  TSNode owner;
  uint32_t depth;
  TSNode body;
  std::optional<std::string> type;
  std::optional<size_t> container;  // index into the node list
  size_t first_item;                // the list's size when the block began
  bool is_trait;                    // a trait's items are as visible as the trait
};

}  // namespace

void extract_rust(const SourceFile& file, ParseResult& out) {
  std::vector<ItemBlock> blocks;
  std::unordered_map<std::string, size_t> first_with_fqn;
  // The comments and attributes just before the node being entered, all siblings of it. They are never
  // descended into, so the run is valid exactly when the previous node entered was one of them.
  std::vector<TSNode> above;
  uint32_t above_depth = 0;
  uint32_t depth = 0;
  bool previous_in_run = false;

  const auto append = [&](db::Node node) {
    first_with_fqn.emplace(node.fqn, out.nodes.size());
    out.nodes.push_back(std::move(node));
  };
  const auto enter_block = [&](TSNode owner, std::optional<std::string> type, std::optional<size_t> container,
                               bool is_trait) {
    const std::optional<TSNode> body = field(owner, "body");
    if (!body) return Visit::skip;
    blocks.push_back({.owner = owner,
                      .depth = depth,
                      .body = *body,
                      .type = std::move(type),
                      .container = container,
                      .first_item = out.nodes.size(),
                      .is_trait = is_trait});
    return Visit::descend;
  };
  const auto visit = [&](TSNode node) {
    const std::string_view k = kind(node);
    const bool continues_run = previous_in_run && above_depth == depth;
    if (!continues_run) above.clear();
    previous_in_run = is_run_kind(k);
    if (previous_in_run) {
      above.push_back(node);
      above_depth = depth;
      return Visit::skip;
    }
    // Of an `impl` block or a trait only the items of its body are walked.
    if (!blocks.empty() && depth == blocks.back().depth + 1 && !ts_node_eq(node, blocks.back().body))
      return Visit::skip;
    const ItemBlock* block = blocks.empty() ? nullptr : &blocks.back();
    const std::optional<std::string> enclosing = block ? block->type : std::nullopt;
    const bool in_trait = block && block->is_trait && depth == block->depth + 2;
    if (k == "const_item" && is_unnamed_const(node, file.text)) return Visit::descend;
    for (const ItemKind& item : kItemKinds) {
      if (k != item.kind && !(in_trait && item.type.empty() && k == kTraitMethodKind)) continue;
      std::optional<db::Node> made = item_node(file, node, item.type, enclosing, above);
      if (!made) return Visit::skip;
      if (in_trait) made->is_exported = out.nodes[*block->container].is_exported;
      const std::string name = made->name;
      append(std::move(*made));
      if (k != "trait_item") return Visit::skip;
      return enter_block(node, name, out.nodes.size() - 1, true);
    }
    if (k != "impl_item") return Visit::descend;
    const std::optional<TSNode> type = field(node, "type");
    if (!type) return enter_block(node, std::nullopt, std::nullopt, false);
    std::string name = impl_type_name(*type, file.text);
    const auto found = first_with_fqn.find(fmt::format("{}::{}", file.path, name));
    return enter_block(node, std::move(name),
                       found == first_with_fqn.end() ? std::nullopt : std::optional(found->second), false);
  };
  // The depth of the node being entered: the nodes entered with `descend` and not yet left.
  const auto enter = [&](TSNode node) {
    const Visit visited = visit(node);
    if (visited == Visit::descend) ++depth;
    return visited;
  };
  const auto leave = [&](TSNode node) {
    --depth;
    if (blocks.empty() || !ts_node_eq(node, blocks.back().owner)) return;
    const ItemBlock& block = blocks.back();
    if (block.container) {
      for (size_t i = block.first_item; i < out.nodes.size(); ++i)
        out.relations.push_back({.source_id = out.nodes[*block.container].id,
                                 .target_id = out.nodes[i].id,
                                 .type = std::string(kContains)});
    }
    blocks.pop_back();
  };
  walk(file.root, enter, leave);
}

}  // namespace zarn::parser
