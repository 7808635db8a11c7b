// Go: the top-level type, method and function declarations, the constant and variable declarations that
// hold more than a line (a table, a group), and a CONTAINS relation from each receiver type declared in the
// file to its methods. One-line constants and variables, and imports, give no Node; the imports come from
// the generic pass.

#include <fmt/core.h>

#include <unordered_map>

#include "base/text.hpp"
#include "parser/extractors.hpp"
#include "parser/lines.hpp"

namespace zarn::parser {
namespace {

// The comments directly above a declaration, leading "/" removed, joined with spaces.
std::optional<std::string> doc_comment(const std::vector<TSNode>& above, std::string_view source) {
  if (above.empty()) return std::nullopt;
  std::string doc;
  for (size_t i = 0; i < above.size(); ++i) {
    std::string_view t = node_text(above[i], source);
    t.remove_prefix(std::min(t.find_first_not_of('/'), t.size()));
    if (i > 0) doc += ' ';
    doc += text::trim(t);
  }
  return doc;
}

bool starts_upper_case(std::string_view name) {
  size_t pos = 0;
  return !name.empty() && text::is_uppercase(text::decode(name, pos));
}

std::string_view type_declaration_kind(TSNode spec) {
  const std::optional<TSNode> type = field(spec, "type");
  if (type && kind(*type) == "interface_type") return "interface";
  if (type && kind(*type) == "struct_type") return "struct";
  return "type_alias";
}

// The receiver's type without its pointer stars; none when that leaves nothing.
std::optional<std::string> receiver_type(TSNode method, std::string_view source) {
  const std::optional<TSNode> receiver = field(method, "receiver");
  if (!receiver) return std::nullopt;
  for (TSNode parameter : children(*receiver)) {
    if (kind(parameter) != "parameter_declaration") continue;
    const std::optional<TSNode> type = field(parameter, "type");
    if (!type) continue;
    std::string_view t = node_text(*type, source);
    while (t.starts_with('*')) t.remove_prefix(1);
    if (t.empty()) return std::nullopt;
    return std::string(t);
  }
  return std::nullopt;
}

// The first name a `const` or `var` declaration gives, passing over the blank identifier.
std::optional<TSNode> first_value_name(TSNode decl, std::string_view source) {
  for (TSNode spec : children(decl)) {
    if (kind(spec) == "var_spec_list") return first_value_name(spec, source);
    if (kind(spec) != "const_spec" && kind(spec) != "var_spec") continue;
    for (TSNode name : children(spec))
      if (kind(name) == "identifier" && node_text(name, source) != "_") return name;
  }
  return std::nullopt;
}

// A `const` or `var` declaration of more than a line, one Node for a whole group as for grouped types,
// named by its first name and signed by that name's line: `var ErrShortWrite = errors.New("short write")`
// rather than `var (`.
std::optional<db::Node> value_declaration(const SourceFile& file, TSNode decl) {
  if (ts_node_end_point(decl).row == ts_node_start_point(decl).row) return std::nullopt;
  const std::optional<TSNode> name = first_value_name(decl, file.text);
  if (!name) return std::nullopt;
  const std::string n(node_text(*name, file.text));
  db::Node node = new_node(file, decl, "variable", n, fmt::format("{}::{}", file.path, n));
  const std::string_view keyword = kind(decl) == "const_declaration" ? "const" : "var";
  const TSNode spec = ts_node_parent(*name);
  node.signature = fmt::format("{} {}", keyword, text::trim(first_line(node_text(spec, file.text))));
  return node;
}

struct Declaration {
  db::Node node;
  std::optional<std::string> receiver_fqn;  // a method's: the fqn its container would have
};

std::optional<Declaration> declaration(const SourceFile& file, TSNode decl) {
  const std::string_view k = kind(decl);
  const std::string_view body = node_text(decl, file.text);
  if (k == "const_declaration" || k == "var_declaration") {
    std::optional<db::Node> node = value_declaration(file, decl);
    if (!node) return std::nullopt;
    return Declaration{std::move(*node), std::nullopt};
  }
  if (k == "type_declaration") {
    const std::optional<TSNode> spec = first_child_of_kind(decl, "type_spec");
    const std::optional<TSNode> name = spec ? field(*spec, "name") : std::nullopt;
    if (!name) return std::nullopt;
    const std::string n(node_text(*name, file.text));
    db::Node node = new_node(file, decl, std::string(type_declaration_kind(*spec)), n,
                             fmt::format("{}::{}", file.path, n));
    node.signature = std::string(first_line(body));
    return Declaration{std::move(node), std::nullopt};
  }
  if (k != "function_declaration" && k != "method_declaration") return std::nullopt;
  const std::optional<TSNode> name = field(decl, "name");
  if (!name) return std::nullopt;
  const std::string n(node_text(*name, file.text));
  const std::optional<std::string> receiver =
      k == "method_declaration" ? receiver_type(decl, file.text) : std::nullopt;
  std::string fqn =
      receiver ? fmt::format("{}::{}::{}", file.path, *receiver, n) : fmt::format("{}::{}", file.path, n);
  db::Node node = new_node(file, decl, k == "method_declaration" ? "method" : "function", n, std::move(fqn));
  node.signature = std::string(signature_before_brace(body));
  if (const std::optional<TSNode> result = field(decl, "result"))
    node.return_type = std::string(node_text(*result, file.text));
  node.is_test = k == "function_declaration" && (n.starts_with("Test") || n.starts_with("Benchmark"));
  if (!receiver) return Declaration{std::move(node), std::nullopt};
  return Declaration{std::move(node), fmt::format("{}::{}", file.path, *receiver)};
}

}  // namespace

void extract_go(const SourceFile& file, ParseResult& out) {
  // Methods with a receiver type: their index in the node list and the fqn of their container.
  std::vector<std::pair<size_t, std::string>> methods;
  std::vector<TSNode> comments_above;
  for (TSNode child : children(file.root)) {
    if (kind(child) == "comment") {
      comments_above.push_back(child);
      continue;
    }
    if (std::optional<Declaration> made = declaration(file, child)) {
      made->node.docstring = doc_comment(comments_above, file.text);
      made->node.is_exported = starts_upper_case(made->node.name);
      if (made->receiver_fqn) methods.emplace_back(out.nodes.size(), std::move(*made->receiver_fqn));
      out.nodes.push_back(std::move(made->node));
    }
    comments_above.clear();
  }
  std::unordered_map<std::string_view, size_t> first_with_fqn;
  for (size_t i = 0; i < out.nodes.size(); ++i) first_with_fqn.emplace(out.nodes[i].fqn, i);
  for (const auto& [method, receiver_fqn] : methods) {
    const auto container = first_with_fqn.find(receiver_fqn);
    if (container == first_with_fqn.end()) continue;
    out.relations.push_back({.source_id = out.nodes[container->second].id,
                             .target_id = out.nodes[method].id,
                             .type = std::string(kContains)});
  }
}

}  // namespace zarn::parser
