// TypeScript, TSX, JavaScript and JSX files: classes with their methods and fields, functions, functions
// held by variables or assigned to members, exported constant tables, enums, interfaces and type aliases;
// import statements as ImportRecords.

#include <map>
#include <set>

#include "base/text.hpp"
#include "parser/js_ts/js_ts.hpp"
#include "parser/lines.hpp"

namespace zarn::parser {
namespace {

using js_ts::new_js_node;

bool is_wrapper(std::string_view k) {
  return k == "export_statement" || k == "ambient_declaration";
}

// The value of an exported constant that makes it a table worth a node of its own, `as const` and
// `satisfies T` passed over.
bool is_table_value(TSNode value) {
  while (kind(value) == "as_expression" || kind(value) == "satisfies_expression") {
    const std::optional<TSNode> inner = child_at(value, 0);
    if (!inner) return false;
    value = *inner;
  }
  return kind(value) == "object" || kind(value) == "array";
}

class Walker {
public:
  Walker(const SourceFile& file, ParseResult& out) : file_(file), out_(out) {}

  Visit enter(TSNode node, const WalkPosition& at) {
    const std::string_view k = kind(node);
    // A declaration directly inside an export statement or a `declare` takes its doc comment from before
    // the statement.
    const bool wrapped = at.parent && is_wrapper(kind(*at.parent));
    const std::optional<TSNode> comment = wrapped ? export_comment_.back() : at.previous_sibling;
    if (is_wrapper(k)) {
      if (k == "export_statement") {
        js_ts::export_from(node, file_, out_.imports);
        ++exports_;
      }
      export_comment_.push_back(comment);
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
      if (add_function(node, comment)) defined_.insert(out_.nodes.back().fqn);
      return Visit::skip;
    }
    // An overload, or the whole of a function that a declaration file or `declare` describes.
    if (k == "function_signature") {
      if (add_function(node, comment))
        signatures_.push_back({out_.nodes.size() - 1, ts_node_start_byte(node), ts_node_end_byte(node)});
      return Visit::skip;
    }
    if (k == "lexical_declaration" || k == "variable_declaration") {
      add_variables(node, comment);
      return Visit::skip;
    }
    if (k == "expression_statement") {
      std::optional<js_ts::MemberFunction> member = js_ts::member_function(node, file_);
      if (!member) return Visit::descend;
      member->node.docstring = js_ts::doc_comment(comment, file_.text);
      members_.push_back(std::move(*member));
      return Visit::skip;
    }
    if (k == "enum_declaration" || k == "interface_declaration" || k == "type_alias_declaration") {
      add_type(node, k, comment);
      return Visit::skip;
    }
    if (k == "import_statement") js_ts::import_statement(node, file_, out_.imports);
    return Visit::descend;
  }

  // After the walk, once every class and function that may own a member function is known.
  // The signatures of a function that the file also defines add nothing to its definition; the overloads
  // of one that it does not define are one node, from the first to the last.
  void finish() {
    std::vector<size_t> dropped;
    std::map<std::string_view, const Signature*> first;
    for (const Signature& signature : signatures_) {
      db::Node& n = out_.nodes[signature.node];
      if (defined_.contains(n.fqn)) {
        dropped.push_back(signature.node);
      } else if (auto [kept, fresh] = first.try_emplace(n.fqn, &signature); !fresh) {
        db::Node& whole = out_.nodes[kept->second->node];
        whole.end_line = n.end_line;
        whole.raw_body = std::string(
            file_.text.substr(kept->second->start_byte, signature.end_byte - kept->second->start_byte));
        dropped.push_back(signature.node);
      }
    }
    for (auto at = dropped.rbegin(); at != dropped.rend(); ++at)
      out_.nodes.erase(out_.nodes.begin() + static_cast<ptrdiff_t>(*at));
    js_ts::attach_member_functions(members_, file_.path, out_);
  }

  void leave(TSNode node) {
    if (!is_wrapper(kind(node))) return;
    if (kind(node) == "export_statement") --exports_;
    export_comment_.pop_back();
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

  bool add_function(TSNode node, std::optional<TSNode> comment) {
    std::optional<db::Node> n = named_node(node, "function");
    if (!n) return false;
    n->signature = js_ts::signature(node, file_.text);
    n->return_type = js_ts::return_type(node, file_.text);
    n->docstring = js_ts::doc_comment(comment, file_.text);
    n->is_async = first_child_of_kind(node, "async").has_value();
    n->is_test = js_ts::is_function_test_name(n->name);
    out_.nodes.push_back(std::move(*n));
    return true;
  }

  void add_variables(TSNode statement, std::optional<TSNode> comment) {
    const bool constant = first_child_of_kind(statement, "const").has_value();
    for (TSNode declarator : children(statement)) {
      if (kind(declarator) != "variable_declarator") continue;
      std::optional<db::Node> n = js_ts::variable_function(statement, declarator, file_);
      if (!n && constant && exports_ > 0) n = table(statement, declarator);
      if (!n) continue;
      n->docstring = js_ts::doc_comment(comment, file_.text);
      n->is_exported = exports_ > 0;
      out_.nodes.push_back(std::move(*n));
    }
  }

  // An exported constant whose object or array value runs over more than one line.
  std::optional<db::Node> table(TSNode statement, TSNode declarator) {
    const std::optional<TSNode> name = field(declarator, "name");
    const std::optional<TSNode> value = field(declarator, "value");
    if (!name || !value || kind(*name) != "identifier" || !is_table_value(*value)) return std::nullopt;
    if (start_line(*value) == end_line(*value)) return std::nullopt;
    const std::string_view text = node_text(*name, file_.text);
    db::Node n =
        new_js_node(file_, statement, "variable", text, std::string(file_.path) + "::" + std::string(text));
    n.signature = std::string(text::trim(first_line(node_text(statement, file_.text))));
    n.raw_body = std::string(node_text(statement, file_.text));
    return n;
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
  std::vector<js_ts::MemberFunction> members_;         // in walk order, given their owners by `finish`
  struct Signature {
    size_t node;  // its position in the nodes
    uint32_t start_byte, end_byte;
  };
  std::vector<Signature> signatures_;           // in walk order
  std::set<std::string, std::less<>> defined_;  // the fqns of functions declared with a body
};

}  // namespace

void extract_js_ts(const SourceFile& file, ParseResult& out) {
  Walker walker(file, out);
  walk(
      file.root, [&](TSNode node, const WalkPosition& at) { return walker.enter(node, at); },
      [&](TSNode node) { walker.leave(node); });
  walker.finish();
}

}  // namespace zarn::parser
