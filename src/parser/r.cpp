// R: the functions assigned at the top level of a file, `f <- function(x) ...` and `f = function(x) ...`.
// Functions defined inside other functions, blocks or calls give no Node. Imports come from the generic
// pass.

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "base/text.hpp"
#include "parser/extract_support.hpp"

namespace zarn::parser {
namespace {

// Two-operand kinds, whatever the operator; the grammar gives `binary_operator`, the rest name older forms.
constexpr std::array<std::string_view, 4> kAssignmentKinds{"left_assignment", "equals_assignment",
                                                           "binary_operator", "binary"};

bool is_assignment(TSNode node) {
  const std::string_view k = kind(node);
  return ts_node_is_named(node) &&
         std::find(kAssignmentKinds.begin(), kAssignmentKinds.end(), k) != kAssignmentKinds.end();
}

}  // namespace

void extract_r(const SourceFile& file, ParseResult& out) {
  for (TSNode child : children(file.root)) {
    if (!is_assignment(child)) continue;
    const std::optional<TSNode> target = support::child_at(child, 0);
    const std::optional<TSNode> value = support::child_at(child, 2);
    if (!target || !value || kind(*value) != "function_definition") continue;
    const std::string_view name = node_text(*target, file.text);
    if (!support::is_bounded_name(name)) continue;
    db::Node node = support::make_node(file, child, "function", std::string(name),
                                       fmt::format("{}::{}", file.path, name));
    node.signature = std::string(text::trim(support::first_line(node_text(child, file.text))));
    node.is_exported = true;
    out.nodes.push_back(std::move(node));
  }
}

}  // namespace zarn::parser
