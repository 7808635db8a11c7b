// Clojure: the definition forms `ns`, `def`, `defn` and their kin, `deftype`, `defrecord` and
// `defprotocol`, wherever they stand outside another definition. Namespace-qualified heads
// (`clojure.core/defn`) are not matched. Imports come from the generic pass.

#include <fmt/core.h>

#include <array>

#include "base/text.hpp"
#include "parser/extract_support.hpp"

namespace zarn::parser {
namespace {

struct DefinitionForm {
  std::string_view head;
  std::string_view type;
  bool bounded;  // the name is refused from support::kMaxNameBytes + 1 bytes on
  bool exported;
};
constexpr std::array<DefinitionForm, 11> kForms{{
    {"ns", "module", false, true},
    {"def", "variable", true, true},
    {"defonce", "variable", true, true},
    {"defn", "function", true, true},
    {"defmacro", "function", true, true},
    {"defmulti", "function", true, true},
    {"defmethod", "function", true, true},
    {"defn-", "function", true, false},
    {"deftype", "class", false, true},
    {"defrecord", "class", false, true},
    {"defprotocol", "class", false, true},
}};

const DefinitionForm* definition_form(std::string_view head) {
  for (const DefinitionForm& form : kForms)
    if (form.head == head) return &form;
  return nullptr;
}

// The name a form defines: its second named child, the symbol itself when metadata stands before it
// (`(defn ^:private f ...)`).
std::string_view defined_name(TSNode name, std::string_view source) {
  if (kind(name) == "sym_lit")
    if (const std::optional<TSNode> symbol = field(name, "name")) return node_text(*symbol, source);
  return node_text(name, source);
}

// The first two named children of a form.
std::optional<std::pair<TSNode, TSNode>> head_and_name(TSNode form) {
  std::optional<TSNode> head;
  for (TSNode child : children(form)) {
    if (!ts_node_is_named(child)) continue;
    if (head) return std::pair{*head, child};
    head = child;
  }
  return std::nullopt;
}

std::optional<db::Node> definition(const SourceFile& file, TSNode form) {
  const auto parts = head_and_name(form);
  if (!parts) return std::nullopt;
  const DefinitionForm* rule = definition_form(node_text(parts->first, file.text));
  if (!rule) return std::nullopt;
  const std::string_view name = defined_name(parts->second, file.text);
  if (name.empty() || (rule->bounded && !support::is_bounded_name(name))) return std::nullopt;
  db::Node node = support::make_node(file, form, std::string(rule->type), std::string(name),
                                     fmt::format("{}::{}", file.path, name));
  node.signature = rule->head == "ns"
                       ? fmt::format("(ns {})", name)
                       : std::string(text::trim(support::first_line(node_text(form, file.text))));
  node.is_exported = rule->exported;
  return node;
}

}  // namespace

void extract_clojure(const SourceFile& file, ParseResult& out) {
  walk(file.root, [&](TSNode node) {
    if (kind(node) != "list_lit") return Visit::descend;
    std::optional<db::Node> made = definition(file, node);
    if (!made) return Visit::descend;
    out.nodes.push_back(std::move(*made));
    return Visit::skip;
  });
}

}  // namespace zarn::parser
