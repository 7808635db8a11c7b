#include "parser/extract_support.hpp"

#include "base/text.hpp"

namespace zarn::parser::support {

db::Node make_node(const SourceFile& file, TSNode span, std::string type, std::string name, std::string fqn) {
  db::Node node;
  node.id = new_node_id();
  node.type = std::move(type);
  node.name = std::move(name);
  node.fqn = std::move(fqn);
  node.file_path = std::string(file.path);
  node.start_line = start_line(span);
  node.end_line = end_line(span);
  node.raw_body = std::string(node_text(span, file.text));
  node.language = std::string(file.language_name);
  return node;
}

std::optional<TSNode> child_at(TSNode node, uint32_t index) {
  if (index >= ts_node_child_count(node)) return std::nullopt;
  return ts_node_child(node, index);
}

std::string_view first_line(std::string_view text) {
  std::string_view line = text.substr(0, text.find('\n'));
  if (line.size() < text.size() && line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

std::string_view signature_before_brace(std::string_view text) {
  std::string_view line = text::trim_end(first_line(text));
  while (line.ends_with('{')) line.remove_suffix(1);
  return text::trim(line);
}

}  // namespace zarn::parser::support
