#include <array>
#include <utility>

#include "parser/lines.hpp"
#include "parser/skeleton/pieces.hpp"

namespace zarn::parser::skeleton {
namespace {

// The language group of each `Node::language` text; every other language belongs to none.
constexpr std::array<std::pair<std::string_view, GroupRule>, 18> kGroups{{
    {"typescript", render_script},
    {"javascript", render_script},
    {"vue", render_script},
    {"svelte", render_script},
    {"astro", render_script},
    {"c", render_c},
    {"cpp", render_c},
    {"swift", render_c},
    {"java", render_jvm},
    {"scala", render_jvm},
    {"csharp", render_jvm},
    {"kotlin", render_jvm},
    {"groovy", render_jvm},
    {"rust", render_rust},
    {"go", render_go},
    {"ruby", render_ruby},
    {"elixir", render_ruby},
    {"python", render_python},
}};

GroupRule group_of(std::string_view language) {
  for (const auto& [name, rule] : kGroups) {
    if (name == language) return rule;
  }
  return nullptr;
}

// No body to hide: a note and braces would only make it longer than the code. The detailed level shows the
// line itself, the others its signature; none without either, and the group's rule applies.
std::optional<std::string> one_line_skeleton(const db::Node& node, DetailLevel level) {
  std::string line;
  if (node.raw_body) {
    if (auto first = first_line(*node.raw_body)) line = *first;
  }
  if (level == DetailLevel::Detailed && !line.empty()) return line;
  if (node.signature) return *node.signature;
  if (!line.empty()) return line;
  return std::nullopt;
}

}  // namespace

std::string join_lines(std::string_view text, size_t count, std::string_view separator) {
  std::string out;
  const std::vector<std::string_view> lines = take_lines(count, text);
  for (size_t i = 0; i < lines.size(); ++i) (out += i ? separator : "") += lines[i];
  return out;
}

bool is_one_line(const db::Node& node) {
  return node.start_line != 0 && node.end_line == node.start_line;
}

std::string render_skeleton(const db::Node& node, DetailLevel level) {
  const GroupRule rule = group_of(node.language);
  if (rule != nullptr && is_one_line(node)) {
    if (std::optional<std::string> text = one_line_skeleton(node, level)) return std::move(*text);
  }
  if (rule == nullptr) {
    // Style sheets, documents, components and the languages without rules of their own.
    if (node.signature) return *node.signature;
    if (node.raw_body) {
      if (const auto line = first_line(*node.raw_body)) return std::string(*line);
    }
    return node.name;
  }
  const Subject subject{.node = node,
                        .level = level,
                        .n = node.end_line >= node.start_line ? node.end_line - node.start_line : 0,
                        .body = node.raw_body ? std::string_view(*node.raw_body) : std::string_view()};
  if (auto text = rule(subject)) return std::move(*text);
  return node.signature ? *node.signature : node.name;
}

}  // namespace zarn::parser::skeleton
