// Elixir: modules and the functions defined with `def` and `defp`, with a CONTAINS relation from the
// innermost module to each function in it. A nested module is named on its own, not under the outer one.
// Imports come from the generic pass.

#include <fmt/core.h>

#include "base/text.hpp"
#include "parser/extract_support.hpp"

namespace zarn::parser {
namespace {

// The module a walk is inside.
struct Module {
  TSNode call;
  std::string id;
  std::string fqn;
};

// The name of `def name(args)`, `def name(args) when guard` and `def name, do: value`: the defined call's
// callee, or the argument text up to its first "(" or ",".
std::string_view function_name(TSNode defined, std::string_view source) {
  if (kind(defined) == "call") {
    const std::optional<TSNode> callee = support::child_at(defined, 0);
    return callee ? node_text(*callee, source) : std::string_view{};
  }
  const std::string_view t = node_text(defined, source);
  return text::trim(t.substr(0, std::min(t.find_first_of("(,"), t.size())));
}

}  // namespace

void extract_elixir(const SourceFile& file, ParseResult& out) {
  std::vector<Module> modules;
  const auto enter = [&](TSNode node) {
    if (kind(node) != "call") return Visit::descend;
    const std::optional<TSNode> head = support::child_at(node, 0);
    const std::optional<TSNode> argument = support::child_at(node, 1);
    if (!head || !argument) return Visit::descend;
    const std::string_view keyword = node_text(*head, file.text);
    if (keyword == "def" || keyword == "defp") {
      const std::string_view name = function_name(*argument, file.text);
      if (!support::is_bounded_name(name)) return Visit::descend;
      const std::string_view qualifier = modules.empty() ? file.path : std::string_view(modules.back().fqn);
      db::Node function = support::make_node(file, node, "function", std::string(name),
                                             fmt::format("{}::{}", qualifier, name));
      function.signature = std::string(text::trim(support::first_line(node_text(node, file.text))));
      function.is_exported = keyword == "def";
      if (!modules.empty())
        out.relations.push_back({.source_id = modules.back().id,
                                 .target_id = function.id,
                                 .type = std::string(support::kContains)});
      out.nodes.push_back(std::move(function));
      return Visit::skip;
    }
    if (keyword != "defmodule") return Visit::descend;
    const std::string_view name = node_text(*argument, file.text);
    if (!support::is_bounded_name(name)) return Visit::descend;
    db::Node module =
        support::make_node(file, node, "module", std::string(name), fmt::format("{}::{}", file.path, name));
    module.signature = fmt::format("defmodule {}", name);
    module.is_exported = true;
    modules.push_back({.call = node, .id = module.id, .fqn = module.fqn});
    out.nodes.push_back(std::move(module));
    return Visit::descend;
  };
  const auto leave = [&](TSNode node) {
    if (!modules.empty() && ts_node_eq(node, modules.back().call)) modules.pop_back();
  };
  walk(file.root, enter, leave);
}

}  // namespace zarn::parser
