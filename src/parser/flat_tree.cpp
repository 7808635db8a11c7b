#include "parser/flat_tree.hpp"

#include "base/error.hpp"
#include "parser/extractors.hpp"

namespace zarn::parser {
namespace {

FlatNode flat_node(TSNode node) {
  const TSPoint start = ts_node_start_point(node);
  const TSPoint end = ts_node_end_point(node);
  return {.kind = kind(node),
          .named = ts_node_is_named(node),
          .start_byte = ts_node_start_byte(node),
          .end_byte = ts_node_end_byte(node),
          .start_row = start.row,
          .start_column = start.column,
          .end_row = end.row,
          .end_column = end.column};
}

}  // namespace

bool has_grammar(Language language) {
  return grammar_route(language).has_value();
}

FlatTree parse_flat_tree(Language language, std::string_view text, std::string_view language_error) {
  const std::optional<GrammarRoute> route = grammar_route(language);
  if (!route) throw Error::format("No grammar for {}", language);
  const Tree tree = parse_tree(route->grammar(), text, language_error);
  FlatTree flat;
  // The open nodes from the root down to the one entered last, each with its last child so far.
  struct Open {
    uint32_t index;
    uint32_t last_child;
  };
  std::vector<Open> path;
  walk(ts_tree_root_node(tree.get()), [&](TSNode node, const WalkPosition& at) {
    const uint32_t depth = at.depth;
    const auto index = static_cast<uint32_t>(flat.nodes.size());
    flat.nodes.push_back(flat_node(node));
    path.resize(depth);
    if (depth > 0) {
      Open& parent = path.back();
      if (parent.last_child == FlatNode::kNone) {
        flat.nodes[parent.index].first_child = index;
      } else {
        flat.nodes[parent.last_child].next_sibling = index;
      }
      parent.last_child = index;
    }
    path.push_back({index, FlatNode::kNone});
    return Visit::descend;
  });
  return flat;
}

}  // namespace zarn::parser
