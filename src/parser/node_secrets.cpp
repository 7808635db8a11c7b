#include "parser/node_secrets.hpp"

#include "parser/code_mask.hpp"
#include "parser/language.hpp"
#include "shield/mask.hpp"

namespace zarn::parser {
namespace {

void mask_code(std::optional<std::string>& text, std::string_view language) {
  if (text) *text = mask_source_secrets(*text, language);
}

}  // namespace

std::string mask_source_secrets(std::string_view text, std::string_view language) {
  std::optional<std::vector<shield::ByteRange>> literals = code_mask::literal_ranges(text, language);
  return literals ? shield::mask_code_secrets(text, std::move(*literals)) : shield::mask_secrets(text);
}

std::string mask_file_secrets(std::string_view text, std::string_view path) {
  const std::optional<Language> language = detect_language(path);
  return language ? mask_source_secrets(text, language_name(*language)) : shield::mask_secrets(text);
}

void mask_node_secrets(std::vector<db::Node>& nodes) {
  for (db::Node& node : nodes) {
    mask_code(node.raw_body, node.language);
    mask_code(node.signature, node.language);
    mask_code(node.return_type, node.language);
    if (node.docstring) node.docstring = shield::mask_secrets(*node.docstring);
  }
}

}  // namespace zarn::parser
