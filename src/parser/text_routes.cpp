// The routes of the languages without a grammar of their own: Markdown documents, JSON manifests and
// component files.

#include "parser/extractors.hpp"

namespace zarn::parser {

ParseResult parse_without_grammar(const SourceFile& file) {
  ParseResult result;
  result.language = std::string(file.language_name);
  return result;
}

}  // namespace zarn::parser
