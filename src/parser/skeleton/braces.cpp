// The brace groups besides Script: C, JVM, Rust and Go.

#include "parser/lines.hpp"
#include "parser/skeleton/pieces.hpp"

namespace zarn::parser::skeleton {
namespace {

bool is_callable(std::string_view type) {
  return type == "function" || type == "method";
}

bool is_type(std::string_view type) {
  return type == "class" || type == "struct" || type == "enum" || type == "interface";
}

// A property written as `=> expression`, or on one line, rather than with accessor blocks.
bool is_expression_property(const db::Node& node) {
  if (node.start_line == node.end_line) return true;
  if (!node.raw_body) return false;
  const auto line = first_line(*node.raw_body);
  return line && line->find("=>") != std::string_view::npos;
}

}  // namespace

std::optional<std::string> render_c(const Subject& s) {
  const std::string_view type = s.node.type;
  const std::string header = s.header(s.node.name);
  if (is_callable(type)) {
    if (s.level == DetailLevel::Minimal) return folded_braces(header, s.n);
    if (s.level == DetailLevel::Standard) return hidden_body(header, "    ", s.n, "implementation");
    return excerpt_with_note(s, "    //");
  }
  if (is_type(type)) {
    if (s.level == DetailLevel::Minimal) return folded_braces(header, s.n);
    return s.outline(s.node.name);
  }
  return std::nullopt;
}

std::optional<std::string> render_jvm(const Subject& s) {
  const db::Node& node = s.node;
  const std::string_view type = node.type;
  const std::string header = s.header(node.name);
  const std::string doc = node.docstring ? doc_comment_line(*node.docstring) : "";
  const bool property = type == "property";
  if (property && is_expression_property(node)) {
    if (s.level == DetailLevel::Detailed) return excerpt_with_note(s, "    //");
    return (s.level == DetailLevel::Standard ? doc : "") + header + " => ...;";
  }
  if (is_callable(type) || property) {
    if (s.level == DetailLevel::Minimal) return folded_braces(header, s.n);
    if (s.level == DetailLevel::Standard) return doc + hidden_body(header, "    ", s.n, "implementation");
    return excerpt_with_note(s, "    //");
  }
  if (is_type(type)) {
    if (s.level == DetailLevel::Minimal) return folded_braces(header, s.n);
    return s.outline(node.name);
  }
  return std::nullopt;
}

std::optional<std::string> render_rust(const Subject& s) {
  const db::Node& node = s.node;
  const std::string_view type = node.type;
  const std::string vis = node.is_exported ? "pub " : "";
  if (is_callable(type)) {
    const std::string header = s.header(vis + "fn " + node.name + "()");
    if (s.level == DetailLevel::Minimal) return folded_braces(header, s.n);
    if (s.level == DetailLevel::Standard) {
      const std::string doc = node.docstring ? "/// " + s.doc3() + "\n" : "";
      return doc + hidden_body(header, "    ", s.n, "implementation");
    }
    return excerpt_with_note(s, "    //");
  }
  if (type == "struct" || type == "enum" || type == "trait") {
    // Each kind by its own keyword: an enum or a trait is no struct.
    const std::string declaration = vis + std::string(type) + " " + node.name;
    if (s.level == DetailLevel::Minimal) return declaration + " { /* ... */ }";
    return s.outline(declaration + " {}");
  }
  if (type == "type_alias") return s.outline(node.name);
  return std::nullopt;
}

std::optional<std::string> render_go(const Subject& s) {
  const db::Node& node = s.node;
  const std::string_view type = node.type;
  if (is_callable(type)) {
    const std::string header = s.header("func " + node.name + "()");
    if (s.level == DetailLevel::Minimal) return folded_braces(header, s.n);
    if (s.level == DetailLevel::Standard) {
      const std::string doc = node.docstring ? "// " + s.doc3() + "\n" : "";
      return doc + hidden_body(header, "\t", s.n, "implementation");
    }
    return excerpt_with_note(s, "//");
  }
  if (type == "struct" || type == "interface") {
    const std::string declaration = "type " + node.name + " " + std::string(type);
    if (s.level == DetailLevel::Minimal) return declaration + " { /* ... */ }";
    return s.outline(declaration + " {}");
  }
  return std::nullopt;
}

}  // namespace zarn::parser::skeleton
