// The keyword groups: Ruby with Elixir, and Python.

#include "parser/skeleton/pieces.hpp"

namespace zarn::parser::skeleton {

std::optional<std::string> render_ruby(const Subject& s) {
  const db::Node& node = s.node;
  const std::string_view type = node.type;
  const std::string lines = std::to_string(s.n);
  const bool callable = type == "function" || type == "method";
  if (!callable && type != "class" && type != "module") return std::nullopt;

  const std::string header = s.header(callable ? "def " + node.name : node.name);
  if (s.level == DetailLevel::Minimal) return header + "\n  # " + lines + " lines\nend";
  if (!callable) return s.outline(node.name);
  if (s.level == DetailLevel::Standard)
    return header + "\n  # [" + lines + " lines — implementation hidden]\nend";
  return excerpt_with_note(s, "  #");
}

std::optional<std::string> render_python(const Subject& s) {
  const db::Node& node = s.node;
  const std::string_view type = node.type;
  const std::string lines = std::to_string(s.n);
  const bool callable = type == "function" || type == "method";
  if (!callable && type != "class") return std::nullopt;

  const std::string header = s.header(callable ? "def " + node.name + "():" : "class " + node.name + ":");
  if (s.level == DetailLevel::Minimal) return header + "\n    ...  # " + lines + " lines";
  if (s.level == DetailLevel::Standard) {
    const std::string doc = node.docstring ? "\n    \"\"\"" + s.doc3() + "\"\"\"\n" : "";
    return header + doc + "\n    ...  # [" + lines + " lines — " + (callable ? "implementation" : "body") +
           " hidden]";
  }
  if (callable) return excerpt_with_note(s, "  #");
  return s.excerpt(Subject::kDetailedTypeExcerpt) + "\n    # [..." + lines + "  total lines]";
}

}  // namespace zarn::parser::skeleton
