#include "base/uuid.hpp"
#include "parser/routes.hpp"

namespace zarn::parser {

std::string new_node_id() {
  return uuid::v4();
}

db::Node new_node(const SourceFile& file, std::string type, std::string name, std::string fqn) {
  db::Node node;
  node.id = new_node_id();
  node.type = std::move(type);
  node.name = std::move(name);
  node.fqn = std::move(fqn);
  node.file_path = std::string(file.path);
  node.language = std::string(file.language_name);
  return node;
}

ParseResult parse_without_grammar(const SourceFile& file) {
  switch (file.language) {
    case Language::Markdown:
      return parse_markdown(file);
    case Language::JsonManifest:
      return parse_manifest(file);
    default:
      return parse_component(file);
  }
}

}  // namespace zarn::parser
