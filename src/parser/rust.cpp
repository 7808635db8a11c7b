// Rust: free functions, the methods of `impl` blocks, structs, enums, traits and type aliases, with a
// CONTAINS relation from a type to the items of each later `impl` block for it. Items inside inline
// modules are found; items inside functions, structs, enums and traits are not.

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <unordered_map>

#include "base/text.hpp"
#include "parser/extract_support.hpp"

namespace zarn::parser {
namespace {

struct ItemKind {
  std::string_view kind;
  std::string_view type;  // empty for a function, whose type depends on its place
};
constexpr std::array<ItemKind, 5> kItemKinds{{
    {"function_item", ""},
    {"struct_item", "struct"},
    {"enum_item", "enum"},
    {"trait_item", "trait"},
    {"type_item", "type_alias"},
}};

// The last segment of an attribute path that marks a test: `#[test]`, `#[tokio::test]`, `#[rstest]`, ...
constexpr std::array<std::string_view, 3> kTestAttributes{"test", "rstest", "bench"};

bool is_run_kind(std::string_view k) {
  return k == "line_comment" || k == "block_comment" || k == "attribute_item";
}

// The doc comments directly above an item, "///" and "//!" lines joined with spaces; an attribute or a
// plain comment ends them.
std::optional<std::string> doc_comment(const std::vector<TSNode>& above, std::string_view source) {
  std::vector<std::string_view> lines;
  for (auto it = above.rbegin(); it != above.rend(); ++it) {
    const std::string_view k = kind(*it);
    const std::string_view t = node_text(*it, source);
    if (k == "attribute_item" || !(t.starts_with("///") || t.starts_with("//!"))) break;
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

std::optional<db::Node> item_node(const SourceFile& file, TSNode item, std::string_view type,
                                  const std::optional<std::string>& enclosing,
                                  const std::vector<TSNode>& above) {
  const std::optional<TSNode> name_node = field(item, "name");
  if (!name_node) return std::nullopt;
  const std::string name(node_text(*name_node, file.text));
  const bool is_function = type.empty();
  const bool is_method = is_function && enclosing;
  std::string fqn = is_method ? fmt::format("{}::{}::{}", file.path, *enclosing, name)
                              : fmt::format("{}::{}", file.path, name);
  db::Node node =
      support::make_node(file, item, std::string(is_function ? (is_method ? "method" : "function") : type),
                         name, std::move(fqn));
  node.signature = std::string(support::signature_before_brace(node_text(item, file.text)));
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

// An `impl` block being walked: the type its items belong to, and the node that contains them.
struct ImplBlock {
  TSNode impl;
  uint32_t depth;
  TSNode body;
  std::optional<std::string> type;
  std::optional<size_t> container;  // index into the node list
  size_t first_item;                // the list's size when the block began
};

}  // namespace

void extract_rust(const SourceFile& file, ParseResult& out) {
  std::vector<ImplBlock> impls;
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
    // Of an `impl` block only the items of its body are walked.
    if (!impls.empty() && depth == impls.back().depth + 1 && !ts_node_eq(node, impls.back().body))
      return Visit::skip;
    const std::optional<std::string> enclosing = impls.empty() ? std::nullopt : impls.back().type;
    for (const ItemKind& item : kItemKinds) {
      if (k != item.kind) continue;
      if (std::optional<db::Node> made = item_node(file, node, item.type, enclosing, above))
        append(std::move(*made));
      return Visit::skip;
    }
    if (k != "impl_item") return Visit::descend;
    const std::optional<TSNode> body = field(node, "body");
    if (!body) return Visit::skip;
    ImplBlock block{.impl = node,
                    .depth = depth,
                    .body = *body,
                    .type = {},
                    .container = {},
                    .first_item = out.nodes.size()};
    if (const std::optional<TSNode> type = field(node, "type")) {
      block.type = std::string(node_text(*type, file.text));
      const auto found = first_with_fqn.find(fmt::format("{}::{}", file.path, *block.type));
      if (found != first_with_fqn.end()) block.container = found->second;
    }
    impls.push_back(std::move(block));
    return Visit::descend;
  };
  // The depth of the node being entered: the nodes entered with `descend` and not yet left.
  const auto enter = [&](TSNode node) {
    const Visit visited = visit(node);
    if (visited == Visit::descend) ++depth;
    return visited;
  };
  const auto leave = [&](TSNode node) {
    --depth;
    if (impls.empty() || !ts_node_eq(node, impls.back().impl)) return;
    const ImplBlock& block = impls.back();
    if (block.container) {
      for (size_t i = block.first_item; i < out.nodes.size(); ++i)
        out.relations.push_back({.source_id = out.nodes[*block.container].id,
                                 .target_id = out.nodes[i].id,
                                 .type = std::string(support::kContains)});
    }
    impls.pop_back();
  };
  walk(file.root, enter, leave);
}

}  // namespace zarn::parser
