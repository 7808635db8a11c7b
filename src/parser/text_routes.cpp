#include "parser/routes.hpp"

namespace zarn::parser {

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
