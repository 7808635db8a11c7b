// Style sheets (CSS, and SCSS and Less read with the CSS grammar): rule sets named by their selectors,
// custom properties, `@mixin` and `@function` definitions and keyframes, at most kMaxCssNodes of them in
// document order. Style sheets have no imports and no relations. The driver skips minified sheets.

#include <array>

#include "base/text.hpp"
#include "parser/extractors.hpp"
#include "parser/lines.hpp"

namespace zarn::parser {
namespace {

// A huge generated sheet costs little: the walk stops at this many nodes.
constexpr size_t kMaxCssNodes = 400;
constexpr uint32_t kKeyframesNameDepth = 3;

// The at-rules that define something, each by the prefix of its first line.
constexpr std::array<std::string_view, 2> kDefiningAtRules{"@mixin", "@function"};

void push_css_node(std::string_view type, std::string name, TSNode node, const SourceFile& file,
                   ParseResult& out) {
  if (!is_bounded_name(name, kMaxNameBytes) || out.nodes.size() >= kMaxCssNodes) return;
  std::string fqn = std::string(file.path) + "::" + name;
  db::Node n = new_node(file, node, std::string(type), name, std::move(fqn));
  n.signature = std::move(name);
  n.is_exported = true;
  out.nodes.push_back(std::move(n));
}

// An at-rule that defines a mixin or function: its type and name; none for the other at-rules.
std::optional<std::pair<std::string_view, std::string>> defined_at_rule(TSNode node,
                                                                        std::string_view source) {
  const std::string_view line = text::trim(first_line(node_text(node, source)));
  for (std::string_view prefix : kDefiningAtRules) {
    if (!line.starts_with(prefix)) continue;
    std::string_view bare = text::trim(line.substr(prefix.size()));
    bare = text::trim(bare.substr(0, std::min(bare.find_first_of("{ ("), bare.size())));
    return std::pair{prefix.substr(1), std::string(prefix) + " " + std::string(bare)};
  }
  return std::nullopt;
}

}  // namespace

void extract_css(const SourceFile& file, ParseResult& out) {
  walk(file.root, [&](TSNode node, const WalkPosition& at) {
    if (out.nodes.size() >= kMaxCssNodes) return Visit::stop;
    // Of a rule set only its blocks are walked.
    if (at.parent && kind(*at.parent) == "rule_set" && kind(node) != "block") return Visit::skip;
    const std::string_view k = kind(node);
    if (k == "rule_set") {
      std::optional<TSNode> selectors = field(node, "selectors");
      if (!selectors) selectors = child_at(node, 0);
      if (selectors)
        push_css_node("rule", text::collapse_whitespace(node_text(*selectors, file.text)), node, file, out);
      return Visit::descend;
    }
    if (k == "declaration") {
      const std::string_view whole = node_text(node, file.text);
      const std::string_view property = text::trim(whole.substr(0, std::min(whole.find(':'), whole.size())));
      if (property.starts_with("--")) push_css_node("variable", std::string(property), node, file, out);
      return Visit::skip;
    }
    if (k == "at_rule" || k == "postcss_statement") {
      auto defined = defined_at_rule(node, file.text);
      if (!defined) return Visit::descend;
      push_css_node(defined->first, std::move(defined->second), node, file, out);
      return Visit::skip;
    }
    if (k == "keyframes_statement") {
      std::string name = "@keyframes ";
      if (auto found = find_node_by_kind(node, "keyframes_name", kKeyframesNameDepth))
        name += text::trim(node_text(*found, file.text));
      push_css_node("keyframes", std::move(name), node, file, out);
      return Visit::skip;
    }
    return Visit::descend;
  });
}

}  // namespace zarn::parser
