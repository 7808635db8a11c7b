// The component route: the code blocks of a component file are parsed with the grammar of their code and
// run through its extractor, shifted to their place in the file, and gathered under one component Node.

#include <algorithm>

#include "parser/component_blocks.hpp"
#include "parser/lines.hpp"
#include "parser/routes.hpp"

namespace zarn::parser {
namespace {

constexpr std::string_view kScriptLanguageError = "Failed to set tree-sitter language for SFC script";

void shift_lines(ParseResult& block, uint32_t offset, std::string_view language) {
  for (db::Node& node : block.nodes) {
    node.start_line += offset;
    node.end_line += offset;
    node.language = std::string(language);
  }
  for (RelationRecord& relation : block.relations)
    if (relation.call_site_line) *relation.call_site_line += offset;
  for (ImportRecord& import : block.imports) import.line += offset;
}

template <typename T>
void append(std::vector<T>& to, std::vector<T>& from) {
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

ParseResult parse_component(const SourceFile& file) {
  ParseResult result;
  result.language = std::string(file.language_name);
  const bool razor = file.language == Language::Razor;
  const Language code = razor ? Language::CSharp : Language::TypeScript;
  const GrammarRoute route = *grammar_route(code);

  for (const CodeBlock& block : find_component_blocks(file.text, file.language)) {
    const std::optional<Tree> tree = try_parse_tree(route.grammar(), block.text, kScriptLanguageError);
    if (!tree) continue;
    ParseResult found;
    if (route.extract) {
      const SourceFile source{.root = ts_tree_root_node(tree->get()),
                              .text = block.text,
                              .path = file.path,
                              .language = code,
                              .language_name = language_name(code)};
      route.extract(source, found);
    }
    if (razor) {
      std::erase_if(found.nodes, [](const db::Node& node) { return node.name == kRazorWrapperClass; });
      found.imports.clear();
    }
    shift_lines(found, block.line_offset, file.language_name);
    append(result.nodes, found.nodes);
    append(result.relations, found.relations);
    append(result.imports, found.imports);
  }

  const std::string path(file.path);
  const std::string stem(file_stem(path));
  db::Node component = new_node(file, "component", stem, fmt::format("{}::{}", path, stem));
  component.signature = fmt::format("<{}> {} component", stem, file.language_name);
  component.start_line = 1;
  component.end_line = document_end(file.text);
  component.is_exported = true;
  for (const db::Node& node : result.nodes)
    if (node.type != "method")
      result.relations.push_back({.source_id = component.id, .target_id = node.id, .type = "CONTAINS"});
  result.nodes.push_back(std::move(component));
  make_fqns_unique(result.nodes, result.nodes.size() - 1);
  return result;
}

}  // namespace zarn::parser
