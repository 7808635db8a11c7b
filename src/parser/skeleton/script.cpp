// The Script group: TypeScript, JavaScript and the components that embed them.

#include "parser/lines.hpp"
#include "parser/skeleton/pieces.hpp"

namespace zarn::parser::skeleton {

std::optional<std::string> render_script(const Subject& s) {
  const db::Node& node = s.node;
  const std::string_view type = node.type;
  const std::string exported = node.is_exported ? "export " : "";
  const std::string lines = std::to_string(s.n);

  if (type == "function" || type == "method") {
    const std::string header =
        s.header(exported + (node.is_async ? "async " : "") + "function " + node.name + "()");
    if (s.level == DetailLevel::Minimal) return folded_braces(header, s.n);
    if (s.level == DetailLevel::Standard) {
      const std::string doc = node.docstring ? "  /**\n   * " + s.doc3() + "\n   */\n" : "";
      return doc + hidden_body(header, "  ", s.n, "implementation");
    }
    const std::string doc = node.docstring ? "/**\n * " + *node.docstring + "\n */\n" : "";
    if (line_count(s.body) <= Subject::kDetailedExcerpt) return doc + std::string(s.body);
    return doc + excerpt_with_note(s, "  //") + "\n}";
  }
  if (type == "class") {
    if (s.level == DetailLevel::Minimal)
      return exported + "class " + node.name + " { /* " + lines + " lines */ }";
    if (s.level == DetailLevel::Standard) {
      const std::string doc = node.docstring ? doc_comment_block(*node.docstring) : "";
      return doc + hidden_body(s.header(exported + "class " + node.name), "  ", s.n, "body");
    }
    return s.excerpt(Subject::kDetailedTypeExcerpt) + "\n  // [... " + lines + " total lines]";
  }
  if (type == "interface") {
    if (s.level == DetailLevel::Minimal) {
      return exported + "interface " + node.name + " { /* " + lines + " members */ }";
    }
    return s.outline("interface " + node.name + " {}");
  }
  if (type == "enum" || type == "type_alias") return s.outline(node.name);
  return std::nullopt;
}

}  // namespace zarn::parser::skeleton
