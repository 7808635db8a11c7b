// TypeScript, TSX, JavaScript and JSX files: classes with their methods and fields, functions, arrow
// functions held by variables, enums, interfaces and type aliases; import statements as ImportRecords.

#include "base/text.hpp"
#include "parser/js_ts/js_ts.hpp"
#include "parser/lines.hpp"

namespace zarn::parser {
namespace {

using js_ts::new_js_node;

constexpr size_t kMinTestName = 4;

bool is_test_function(std::string_view name) {
  return (name.size() >= kMinTestName && (name.starts_with("test") || name.starts_with("spec"))) ||
         name.find("Test") != std::string_view::npos || name.find("Spec") != std::string_view::npos;
}

std::optional<std::string> return_type(TSNode node, std::string_view source) {
  const std::optional<TSNode> annotation = field(node, "return_type");
  if (!annotation) return std::nullopt;
  std::string_view s = node_text(*annotation, source);
  while (s.starts_with(':')) s.remove_prefix(1);
  return std::string(text::trim(s));
}

class Walker {
public:
  Walker(const SourceFile& file, ParseResult& out) : file_(file), out_(out) {}

  Visit enter(TSNode node, const WalkPosition& at) {
    const std::string_view k = kind(node);
    // A declaration directly inside an export statement takes its doc comment from before the statement.
    const bool in_export = at.parent && kind(*at.parent) == "export_statement";
    const std::optional<TSNode> comment = in_export ? export_comment_.back() : at.previous_sibling;
    if (k == "export_statement") {
      js_ts::export_from(node, file_, out_.imports);
      ++exports_;
      export_comment_.push_back(at.previous_sibling);
      return Visit::descend;
    }
    if (k == "class_declaration" || k == "abstract_class_declaration") {
      add_class(node, comment);
      return Visit::skip;
    }
    if (k == "class") {
      add_class(node, comment);
      return Visit::descend;
    }
    if (k == "function_declaration" || k == "generator_function_declaration") {
      add_function(node, comment);
      return Visit::skip;
    }
    if (k == "lexical_declaration" || k == "variable_declaration") {
      add_arrow_functions(node, comment);
      return Visit::skip;
    }
    if (k == "enum_declaration" || k == "interface_declaration" || k == "type_alias_declaration") {
      add_type(node, k, comment);
      return Visit::skip;
    }
    if (k == "import_statement") js_ts::import_statement(node, file_, out_.imports);
    return Visit::descend;
  }

  void leave(TSNode node) {
    if (kind(node) == "export_statement") {
      --exports_;
      export_comment_.pop_back();
    }
  }

private:
  std::optional<db::Node> named_node(TSNode node, std::string type) {
    const std::optional<TSNode> name = field(node, "name");
    if (!name) return std::nullopt;
    const std::string_view text = node_text(*name, file_.text);
    db::Node n =
        new_js_node(file_, node, std::move(type), text, std::string(file_.path) + "::" + std::string(text));
    n.raw_body = std::string(node_text(node, file_.text));
    n.is_exported = exports_ > 0;
    return n;
  }

  void add_class(TSNode node, std::optional<TSNode> comment) {
    std::optional<db::Node> n = named_node(node, "class");
    if (!n) return;
    n->signature = js_ts::signature(node, file_.text);
    n->docstring = js_ts::doc_comment(comment, file_.text);
    const std::string id = n->id, fqn = n->fqn;
    out_.nodes.push_back(std::move(*n));
    js_ts::class_members(node, file_, id, fqn, out_);
  }

  void add_function(TSNode node, std::optional<TSNode> comment) {
    std::optional<db::Node> n = named_node(node, "function");
    if (!n) return;
    n->signature = js_ts::signature(node, file_.text);
    n->return_type = return_type(node, file_.text);
    n->docstring = js_ts::doc_comment(comment, file_.text);
    n->is_async = first_child_of_kind(node, "async").has_value();
    n->is_test = is_test_function(n->name);
    out_.nodes.push_back(std::move(*n));
  }

  void add_arrow_functions(TSNode statement, std::optional<TSNode> comment) {
    for (TSNode declarator : children(statement)) {
      if (kind(declarator) != "variable_declarator") continue;
      const std::optional<TSNode> name = field(declarator, "name");
      const std::optional<TSNode> value = field(declarator, "value");
      if (!name || !value || kind(*value) != "arrow_function") continue;
      const std::string_view text = node_text(*name, file_.text);
      if (text.empty()) continue;
      db::Node n =
          new_js_node(file_, statement, "function", text, std::string(file_.path) + "::" + std::string(text));
      n.signature = js_ts::signature(declarator, file_.text);
      n.docstring = js_ts::doc_comment(comment, file_.text);
      n.raw_body = std::string(node_text(declarator, file_.text));
      n.is_exported = exports_ > 0;
      for (TSNode first : children(*value)) {
        n.is_async = kind(first) == "async";
        break;
      }
      out_.nodes.push_back(std::move(n));
    }
  }

  void add_type(TSNode node, std::string_view k, std::optional<TSNode> comment) {
    const std::string type = k == "enum_declaration"        ? "enum"
                             : k == "interface_declaration" ? "interface"
                                                            : "type_alias";
    std::optional<db::Node> n = named_node(node, type);
    if (!n) return;
    n->signature =
        type == "type_alias" ? std::string(first_line(node_text(node, file_.text))) : type + " " + n->name;
    n->docstring = js_ts::doc_comment(comment, file_.text);
    out_.nodes.push_back(std::move(*n));
  }

  const SourceFile& file_;
  ParseResult& out_;
  int exports_ = 0;
  std::vector<std::optional<TSNode>> export_comment_;  // the node before each open export statement
};

}  // namespace

void extract_js_ts(const SourceFile& file, ParseResult& out) {
  Walker walker(file, out);
  walk(
      file.root, [&](TSNode node, const WalkPosition& at) { return walker.enter(node, at); },
      [&](TSNode node) { walker.leave(node); });
}

}  // namespace zarn::parser
