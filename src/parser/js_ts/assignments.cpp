// Functions that a file gives by assignment rather than by declaration: `res.status = function status() {}`,
// `exports.parse = …`, `Foo.prototype.bar = …`, and `const f = function () {}` beside arrow functions. The
// CommonJS style defines whole modules this way.

#include <algorithm>

#include "base/text.hpp"
#include "parser/js_ts/js_ts.hpp"

namespace zarn::parser::js_ts {
namespace {

constexpr size_t kMinTestName = 4;

bool is_function_value(std::string_view k) {
  return k == "arrow_function" || k == "function_expression" || k == "generator_function";
}

// `a.b.c` as its names, outermost first; empty for anything else (`this.x`, `a[k]`, `f().x`).
std::vector<std::string> member_path(TSNode target, std::string_view source) {
  std::vector<std::string> path;
  TSNode at = target;
  while (kind(at) == "member_expression") {
    const std::optional<TSNode> object = field(at, "object");
    const std::optional<TSNode> property = field(at, "property");
    if (!object || !property || kind(*property) != "property_identifier") return {};
    path.emplace_back(node_text(*property, source));
    at = *object;
  }
  if (kind(at) != "identifier" || path.empty()) return {};
  path.emplace_back(node_text(at, source));
  std::reverse(path.begin(), path.end());
  return path;
}

// A generic arrow function, `<A>(a: A) => a`, which the grammar may read as a type assertion of the
// arrow function after it.
std::optional<TSNode> unwrapped(std::optional<TSNode> value) {
  while (value && kind(*value) == "type_assertion") {
    const uint32_t count = ts_node_named_child_count(*value);
    if (count == 0) return std::nullopt;
    value = ts_node_named_child(*value, count - 1);
  }
  return value;
}

// The call signature that a variable's type annotation gives it, or its function type: what makes
// `const map: { <A, B>(f: (a: A) => B): … } = dual(…)` a function whatever builds its value.
std::optional<TSNode> callable_type(TSNode declarator) {
  const std::optional<TSNode> annotation = field(declarator, "type");
  if (!annotation) return std::nullopt;
  for (TSNode type : children(*annotation)) {
    if (kind(type) == "function_type") return type;
    if (kind(type) == "object_type") return first_child_of_kind(type, "call_signature");
  }
  return std::nullopt;
}

bool is_commonjs_export(const std::vector<std::string>& path) {
  return path.front() == "exports" || (path.size() > 2 && path[0] == "module" && path[1] == "exports");
}

bool starts_async(TSNode value) {
  for (TSNode first : children(value)) return kind(first) == "async";
  return false;
}

}  // namespace

std::optional<std::string> return_type(TSNode node, std::string_view source) {
  const std::optional<TSNode> annotation = field(node, "return_type");
  if (!annotation) return std::nullopt;
  std::string_view s = node_text(*annotation, source);
  while (s.starts_with(':')) s.remove_prefix(1);
  return std::string(text::trim(s));
}

bool is_method_test_name(std::string_view name) {
  return name.size() >= kMinTestName && (name.starts_with("test") || name.starts_with("spec"));
}

bool is_function_test_name(std::string_view name) {
  return (name.size() >= kMinTestName && (name.starts_with("test") || name.starts_with("spec"))) ||
         name.find("Test") != std::string_view::npos || name.find("Spec") != std::string_view::npos;
}

std::optional<db::Node> variable_function(TSNode statement, TSNode declarator, const SourceFile& file) {
  const std::optional<TSNode> name = field(declarator, "name");
  const std::optional<TSNode> value = unwrapped(field(declarator, "value"));
  if (!name || kind(*name) != "identifier") return std::nullopt;
  const bool function_value = value && is_function_value(kind(*value));
  const std::optional<TSNode> typed = function_value ? std::nullopt : callable_type(declarator);
  if (!function_value && !typed) return std::nullopt;
  const std::string_view text = node_text(*name, file.text);
  if (text.empty()) return std::nullopt;
  db::Node n =
      new_js_node(file, statement, "function", text, std::string(file.path) + "::" + std::string(text));
  n.raw_body = std::string(node_text(declarator, file.text));
  if (typed) {
    n.signature = std::string(text) + ": " + signature(*typed, file.text);
    return n;
  }
  n.signature = signature(declarator, file.text);
  n.return_type = return_type(*value, file.text);
  n.is_async = starts_async(*value);
  return n;
}

std::optional<MemberFunction> member_function(TSNode statement, const SourceFile& file) {
  std::optional<TSNode> assignment;
  for (TSNode child : children(statement)) {
    if (ts_node_is_named(child)) {
      assignment = child;
      break;
    }
  }
  if (!assignment || kind(*assignment) != "assignment_expression") return std::nullopt;
  const TSNode whole = *assignment;
  // `res.contentType = res.type = function contentType() {}`: one node, for the target nearest the
  // function; the aliases before it stay in its body.
  std::optional<TSNode> right = unwrapped(field(*assignment, "right"));
  while (right && kind(*right) == "assignment_expression") {
    assignment = right;
    right = unwrapped(field(*assignment, "right"));
  }
  const std::optional<TSNode> left = field(*assignment, "left");
  if (!left || !right || !is_function_value(kind(*right))) return std::nullopt;
  std::vector<std::string> path = member_path(*left, file.text);
  const bool whole_module = path == std::vector<std::string>{"module", "exports"};
  // A module that is one function goes by the function's own name; an anonymous one has none to give.
  if (whole_module) {
    const std::optional<TSNode> own = field(*right, "name");
    path =
        own ? std::vector<std::string>{std::string(node_text(*own, file.text))} : std::vector<std::string>{};
  }
  if (path.empty() || path.back().empty()) return std::nullopt;
  const std::string& name = path.back();
  MemberFunction member{.node = new_js_node(file, statement, "function", name,
                                            std::string(file.path) + "::" + text::join(path, ".")),
                        .owner = {}};
  // `Foo.prototype.bar` and `Foo.bar` may belong to a class or constructor function `Foo` of the file.
  if ((path.size() == 3 && path[1] == "prototype") || path.size() == 2) member.owner = path[0];
  if (whole_module) member.owner.clear();
  db::Node& n = member.node;
  n.signature = signature(*assignment, file.text);
  n.return_type = return_type(*right, file.text);
  n.raw_body = std::string(node_text(whole, file.text));
  n.is_exported = whole_module || is_commonjs_export(path);
  n.is_async = starts_async(*right);
  n.is_test = is_function_test_name(name);
  return member;
}

void attach_member_functions(std::vector<MemberFunction>& members, std::string_view path, ParseResult& out) {
  if (members.empty()) return;
  // The owners are the file's own classes and functions, by name: a declaration after the assignment
  // (a hoisted constructor function) owns it too.
  std::map<std::string, size_t, std::less<>> owners;
  const std::string prefix = std::string(path) + "::";
  for (size_t i = 0; i < out.nodes.size(); ++i) {
    const db::Node& n = out.nodes[i];
    if ((n.type == "class" || n.type == "function") && n.fqn == prefix + n.name)
      owners.try_emplace(n.name, i);
  }
  for (MemberFunction& member : members) {
    auto owner = member.owner.empty() ? owners.end() : owners.find(member.owner);
    db::Node& n = member.node;
    if (owner != owners.end()) {
      const db::Node& parent = out.nodes[owner->second];
      n.type = "method";
      n.fqn = parent.fqn + "::" + n.name;
      n.is_exported = true;
      n.is_test = is_method_test_name(n.name);
      out.relations.push_back({.source_id = parent.id, .target_id = n.id, .type = std::string(kContains)});
    }
    out.nodes.push_back(std::move(n));
  }
}

}  // namespace zarn::parser::js_ts
