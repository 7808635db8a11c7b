#include <utility>

#include "parser/code_mask.hpp"
#include "parser/line_anchor.hpp"
#include "parser/lines.hpp"

namespace zarn::parser::code_mask {
namespace {

constexpr size_t kMaxHeadLines = 8;

// The masked body's first lines, each followed by a space, through the first that opens a brace; a "{"
// of a comment or string in the declaration was masked and so does not end it.
std::string declaration_head(std::string_view masked_body) {
  std::string head;
  size_t taken = 0;
  for (std::string_view rest = masked_body; taken < kMaxHeadLines;) {
    const auto line = next_line(rest);
    if (!line) break;
    ++taken;
    head.append(*line).push_back(' ');
    if (line->find('{') != std::string_view::npos) break;
  }
  return head;
}

}  // namespace

MaskedNodeIndex mask_node_bodies(std::vector<db::Node> nodes) {
  MaskedNodeIndex index;
  index.items.reserve(nodes.size());
  for (db::Node& node : nodes) {
    MaskedNode item{.id = std::move(node.id),
                    .name = std::move(node.name),
                    .fqn = std::move(node.fqn),
                    .file_path = std::move(node.file_path),
                    .language = node.language};
    if (node.raw_body && !node.raw_body->empty()) {
      item.masked_body = mask_comments_and_strings(*node.raw_body, node.language);
      item.head = declaration_head(item.masked_body);
    } else if (node.signature) {
      item.head = std::move(*node.signature);
    }
    const size_t position = index.items.size();
    index.by_fqn[std::string(strip_line_anchor(item.fqn))].push_back(position);
    index.by_name[item.name].push_back(position);
    index.items.push_back(std::move(item));
    node = db::Node();  // release the rest of the node now
  }
  return index;
}

}  // namespace zarn::parser::code_mask
