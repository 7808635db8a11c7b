#include "base/uuid.hpp"
#include "parser/extractors.hpp"

namespace zarn::parser {

std::string new_node_id() {
  return uuid::v4();
}

db::Node new_node(std::string_view path, std::string_view language, std::string type, std::string name,
                  std::string fqn) {
  db::Node node;
  node.id = new_node_id();
  node.type = std::move(type);
  node.name = std::move(name);
  node.fqn = std::move(fqn);
  node.file_path = std::string(path);
  node.language = std::string(language);
  return node;
}

db::Node new_node(const SourceFile& file, TSNode span, std::string type, std::string name, std::string fqn) {
  db::Node node = new_node(file.path, file.language_name, std::move(type), std::move(name), std::move(fqn));
  node.start_line = start_line(span);
  node.end_line = end_line(span);
  node.raw_body = std::string(node_text(span, file.text));
  return node;
}

}  // namespace zarn::parser
