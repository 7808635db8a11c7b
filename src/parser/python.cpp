// Python files: classes, module-level functions (inside module-level blocks too), methods defined
// directly in a class body, and module-level tables (a name assigned a dict, list, tuple or set literal
// of more than a line); import and from-import statements as ImportRecords. Function bodies are never
// looked into.

#include <algorithm>
#include <array>

#include "base/text.hpp"
#include "parser/extractors.hpp"
#include "parser/lines.hpp"
#include "parser/skeleton.hpp"

namespace zarn::parser {
namespace {

constexpr size_t kDocstringLines = 3;
constexpr size_t kNoOwner = static_cast<size_t>(-1);
constexpr std::array<std::string_view, 4> kTableKinds{"dictionary", "list", "tuple", "set"};

struct Owner {
  std::string id;
  std::string fqn;
};

std::string signature(TSNode node, std::string_view source) {
  std::string_view line = first_line(node_text(node, source));
  while (line.ends_with(':')) line.remove_suffix(1);
  return std::string(text::trim(line));
}

std::optional<std::string> return_type(TSNode node, std::string_view source) {
  const std::optional<TSNode> annotation = field(node, "return_type");
  if (!annotation) return std::nullopt;
  std::string_view s = node_text(*annotation, source);
  while (s.starts_with("->")) s.remove_prefix(2);
  return std::string(text::trim(s));
}

std::optional<std::string> python_docstring(TSNode definition, std::string_view source) {
  const std::optional<TSNode> body = field(definition, "body");
  if (!body) return std::nullopt;
  std::optional<TSNode> statement;
  for (TSNode child : children(*body)) {
    statement = child;
    break;
  }
  if (!statement || kind(*statement) != "expression_statement") return std::nullopt;
  std::optional<TSNode> string;
  for (TSNode child : children(*statement)) {
    string = child;
    break;
  }
  if (!string || kind(*string) != "string") return std::nullopt;
  std::string_view s = node_text(*string, source);
  // A prefix such as r or b stands before the quotes.
  s.remove_prefix(std::min(s.find_first_of("\"'"), s.size()));
  while (s.starts_with('"')) s.remove_prefix(1);
  while (s.ends_with('"')) s.remove_suffix(1);
  while (s.starts_with('\'')) s.remove_prefix(1);
  while (s.ends_with('\'')) s.remove_suffix(1);
  return std::string(text::trim(skeleton::join_lines(s, kDocstringLines, " ")));
}

void push_python_import(std::vector<ImportRecord>& out, std::string_view path, uint32_t line,
                        std::string_view source, std::vector<std::string> names) {
  if (source.empty()) return;
  out.push_back({.module = std::string(source),
                 .names = std::move(names),
                 .file_path = std::string(path),
                 .line = line});
}

// The imported name of an identifier, a dotted name or an aliased import (never the alias).
std::optional<std::string_view> imported_name(TSNode node, std::string_view source) {
  const std::string_view k = kind(node);
  if (k == "identifier" || k == "dotted_name") return text::trim(node_text(node, source));
  if (k == "aliased_import") {
    if (const std::optional<TSNode> name = field(node, "name")) return text::trim(node_text(*name, source));
  }
  return std::nullopt;
}

void imports_of(TSNode node, const SourceFile& file, std::vector<ImportRecord>& out) {
  const uint32_t line = start_line(node);
  if (kind(node) == "import_statement") {
    for (TSNode child : children(node))
      if (const auto name = imported_name(child, file.text))
        push_python_import(out, file.path, line, *name, {});
    return;
  }
  std::string_view source;
  if (const auto module = field(node, "module_name")) {
    source = text::trim(node_text(*module, file.text));
  } else if (const auto relative = first_child_of_kind(node, "relative_import")) {
    source = text::trim(node_text(*relative, file.text));
  }
  std::vector<std::string> names;
  bool after_import = false;
  for (TSNode child : children(node)) {
    if (!after_import) {
      after_import = !ts_node_is_named(child) && kind(child) == "import";
    } else if (kind(child) == "wildcard_import") {
      names.clear();
    } else if (const auto name = imported_name(child, file.text)) {
      names.emplace_back(*name);
    }
  }
  push_python_import(out, file.path, line, source, std::move(names));
}

class Walker {
public:
  Walker(const SourceFile& file, ParseResult& out) : file_(file), out_(out) {}

  // Pre-order with an explicit stack: each entry is a node and the index of its enclosing class.
  void run() {
    stack_.emplace_back(file_.root, kNoOwner);
    while (!stack_.empty()) {
      const auto [node, owner] = stack_.back();
      stack_.pop_back();
      visit(node, owner);
    }
  }

private:
  void push_children(TSNode node, size_t owner, std::string_view only_kind_a = {},
                     std::string_view only_kind_b = {}) {
    const size_t first = stack_.size();
    for (TSNode child : children(node))
      if (only_kind_a.empty() || kind(child) == only_kind_a || kind(child) == only_kind_b)
        stack_.emplace_back(child, owner);
    std::reverse(stack_.begin() + static_cast<ptrdiff_t>(first), stack_.end());
  }

  void visit(TSNode node, size_t owner) {
    const std::string_view k = kind(node);
    if (k == "class_definition") {
      add_class(node);
    } else if (k == "function_definition") {
      add_function(node, owner);
    } else if (k == "decorated_definition") {
      push_children(node, owner, "class_definition", "function_definition");
    } else if (k == "import_statement" || k == "import_from_statement") {
      imports_of(node, file_, out_.imports);
    } else if (owner == kNoOwner && k == "expression_statement") {
      add_table(node);
    } else if (owner == kNoOwner) {
      push_children(node, kNoOwner);
    }
  }

  db::Node new_python_node(TSNode node, std::string type, std::string_view name, std::string fqn) {
    db::Node n = new_node(file_, node, std::move(type), std::string(name), std::move(fqn));
    n.signature = signature(node, file_.text);
    n.docstring = python_docstring(node, file_.text);
    return n;
  }

  void add_class(TSNode node) {
    const std::optional<TSNode> name = field(node, "name");
    if (!name) return;
    const std::string_view text = node_text(*name, file_.text);
    db::Node n = new_python_node(node, "class", text, std::string(file_.path) + "::" + std::string(text));
    n.is_exported = true;
    owners_.push_back({n.id, n.fqn});
    out_.nodes.push_back(std::move(n));
    if (const std::optional<TSNode> body = field(node, "body")) push_children(*body, owners_.size() - 1);
  }

  // `NAME = {...}` (or `NAME: T = [...]`) over more than a line. A literal holds no definitions, so the
  // statement is not walked further.
  void add_table(TSNode statement) {
    const std::optional<TSNode> assignment = child_at(statement, 0);
    if (!assignment || kind(*assignment) != "assignment") return;
    const std::optional<TSNode> left = field(*assignment, "left");
    const std::optional<TSNode> right = field(*assignment, "right");
    if (!left || kind(*left) != "identifier" || !right ||
        std::find(kTableKinds.begin(), kTableKinds.end(), kind(*right)) == kTableKinds.end() ||
        ts_node_end_point(statement).row == ts_node_start_point(statement).row)
      return;
    const std::string_view name = node_text(*left, file_.text);
    db::Node n = new_node(file_, statement, "variable", std::string(name),
                          std::string(file_.path) + "::" + std::string(name));
    n.signature = std::string(text::trim(first_line(node_text(statement, file_.text))));
    n.is_exported = !(name.starts_with('_') && !name.starts_with("__"));
    out_.nodes.push_back(std::move(n));
  }

  void add_function(TSNode node, size_t owner) {
    const std::optional<TSNode> name = field(node, "name");
    if (!name) return;
    const std::string_view text = node_text(*name, file_.text);
    const bool method = owner != kNoOwner;
    const std::string& parent_fqn = method ? owners_[owner].fqn : std::string(file_.path);
    db::Node n =
        new_python_node(node, method ? "method" : "function", text, parent_fqn + "::" + std::string(text));
    n.return_type = return_type(node, file_.text);
    n.is_exported = !(text.starts_with('_') && !text.starts_with("__"));
    n.is_async = first_child_of_kind(node, "async").has_value();
    n.is_test = text.starts_with("test");
    if (method)
      out_.relations.push_back(
          {.source_id = owners_[owner].id, .target_id = n.id, .type = std::string(kContains)});
    out_.nodes.push_back(std::move(n));
  }

  const SourceFile& file_;
  ParseResult& out_;
  std::vector<std::pair<TSNode, size_t>> stack_;
  std::vector<Owner> owners_;
};

}  // namespace

void extract_python(const SourceFile& file, ParseResult& out) {
  Walker(file, out).run();
}

}  // namespace zarn::parser
