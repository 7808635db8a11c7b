// HCL: every block that stands outside another block, typed by its first label and named by all its
// labels, `resource.aws_instance.web`. HCL files have no imports.

#include <fmt/core.h>

#include "base/text.hpp"
#include "parser/extract_support.hpp"

namespace zarn::parser {
namespace {

// The block's labels in order: its identifier and string children, the strings without their quotes. An
// empty string is still a label.
std::vector<std::string_view> block_labels(TSNode block, std::string_view source) {
  std::vector<std::string_view> labels;
  for (TSNode child : children(block)) {
    const std::string_view k = kind(child);
    if (k == "identifier") {
      labels.push_back(node_text(child, source));
    } else if (k == "string_lit") {
      std::string_view label = node_text(child, source);
      while (label.starts_with('"')) label.remove_prefix(1);
      while (label.ends_with('"')) label.remove_suffix(1);
      labels.push_back(label);
    }
  }
  return labels;
}

std::string block_name(const std::vector<std::string_view>& labels) {
  std::string rest;
  for (size_t i = 1; i < labels.size(); ++i) {
    if (i > 1) rest += '.';
    rest += labels[i];
  }
  return rest.empty() ? std::string(labels.front()) : fmt::format("{}.{}", labels.front(), rest);
}

}  // namespace

void extract_hcl(const SourceFile& file, ParseResult& out) {
  walk(file.root, [&](TSNode node) {
    if (kind(node) != "block") return Visit::descend;
    const std::vector<std::string_view> labels = block_labels(node, file.text);
    if (labels.empty()) return Visit::descend;
    std::string name = block_name(labels);
    std::string fqn = fmt::format("{}::{}", file.path, name);
    db::Node block =
        support::make_node(file, node, std::string(labels.front()), std::move(name), std::move(fqn));
    block.signature = std::string(text::trim(support::first_line(node_text(node, file.text))));
    block.is_exported = true;
    out.nodes.push_back(std::move(block));
    return Visit::skip;
  });
}

}  // namespace zarn::parser
