// Gathering a declaration's doc comment block: the anchor each language documents, the decorations stepped
// over, and the comments taken upwards while they stay doc comments, stand on lines of their own and keep
// close together.

#include "parser/doc_comment.hpp"

#include <algorithm>
#include <array>

#include "base/text.hpp"
#include "parser/tables.hpp"

namespace zarn::parser {
namespace {

// The node whose previous siblings are searched: the declaration, or a wrapper around it.
enum class Anchor { node, template_parent, dart_parents, fsharp_declaration };

struct LanguageStyle {
  std::string_view language;
  DocCommentStyle style;
  Anchor anchor = Anchor::node;
};

constexpr std::array<LanguageStyle, 19> kStyles{{
    {"c", DocCommentStyle::Slash, Anchor::template_parent},
    {"cpp", DocCommentStyle::Slash, Anchor::template_parent},
    {"dart", DocCommentStyle::Slash, Anchor::dart_parents},
    {"php", DocCommentStyle::Slash},
    {"zig", DocCommentStyle::Slash},
    {"java", DocCommentStyle::Slash},
    {"objc", DocCommentStyle::Slash},
    {"scala", DocCommentStyle::Slash},
    {"swift", DocCommentStyle::Slash},
    {"kotlin", DocCommentStyle::Slash},
    {"groovy", DocCommentStyle::Slash},
    {"fsharp", DocCommentStyle::Slash, Anchor::fsharp_declaration},
    {"csharp", DocCommentStyle::XmlDoc},
    {"ruby", DocCommentStyle::Hash},
    {"bash", DocCommentStyle::Hash},
    {"julia", DocCommentStyle::Hash},
    {"powershell", DocCommentStyle::PowerShell},
    {"lua", DocCommentStyle::Lua},
    {"ocaml", DocCommentStyle::OCaml},
}};

constexpr std::array<std::string_view, 3> kDartWrapperKinds{"declaration", "class_member",
                                                            "method_signature"};
constexpr std::array<std::string_view, 2> kStatementListKinds{"body_statement", "statement_list"};
// A comment opened so is a block: taking it ends the block.
constexpr std::array<std::string_view, 3> kBlockOpeners{"/**", "<#", "(**"};

const LanguageStyle* style_of(std::string_view language) {
  const auto* it = std::find_if(kStyles.begin(), kStyles.end(),
                                [&](const LanguageStyle& s) { return s.language == language; });
  return it == kStyles.end() ? nullptr : it;
}

bool is_doc_comment(std::string_view text, DocCommentStyle style) {
  const auto starts = [&](std::string_view p) { return text.starts_with(p); };
  switch (style) {
    case DocCommentStyle::Slash:
    case DocCommentStyle::XmlDoc:
      return (starts("///") && !starts("////")) || (starts("/**") && !starts("/**/"));
    case DocCommentStyle::Hash:
      return starts("#") && !starts("#!");
    case DocCommentStyle::PowerShell:
      return starts("<#") || (starts("#") && !starts("#!"));
    case DocCommentStyle::Lua:
      return starts("--") && !starts("----") && !starts("--[");
    case DocCommentStyle::OCaml:
      return starts("(**") && !starts("(***");
  }
  return false;
}

// True when code stands before the comment on its line.
bool follows_code(TSNode comment, std::string_view source) {
  const size_t start = std::min<size_t>(ts_node_start_byte(comment), source.size());
  const size_t feed = source.rfind('\n', start == 0 ? 0 : start - 1);
  const size_t line_start = feed == std::string_view::npos || start == 0 ? 0 : feed + 1;
  return !text::trim(source.substr(line_start, start - line_start)).empty();
}

uint32_t anchor_level(const SiblingTrail& trail, Anchor anchor) {
  uint32_t level = trail.top();
  const auto parent_kind = [&](uint32_t at) {
    const std::optional<TSNode> parent = trail.parent(at);
    return parent ? kind(*parent) : std::string_view{};
  };
  if (anchor == Anchor::template_parent && parent_kind(level) == "template_declaration") --level;
  if (anchor == Anchor::fsharp_declaration && parent_kind(level) == "declaration_expression") --level;
  if (anchor == Anchor::dart_parents)
    while (level > 0 && contains(kDartWrapperKinds, parent_kind(level))) --level;
  if (!trail.has_previous_sibling(level) && level > 0 && contains(kStatementListKinds, parent_kind(level)))
    --level;
  return level;
}

// The comments above the anchor, topmost first.
std::vector<std::string_view> gather(const SiblingTrail& trail, uint32_t level, std::string_view source,
                                     DocCommentStyle style) {
  std::vector<std::string_view> taken;
  if (!trail.has_previous_sibling(level)) return taken;
  const std::vector<TSNode>& run = trail.run_before(level);
  uint32_t top_row = ts_node_start_point(trail.node(level)).row;
  auto it = run.rbegin();
  for (; it != run.rend() && !is_comment_kind(kind(*it)); ++it) top_row = ts_node_start_point(*it).row;
  for (; it != run.rend() && is_comment_kind(kind(*it)); ++it) {
    const std::string_view whole = node_text(*it, source);
    const std::string_view text = text::trim_start(whole);
    const uint32_t end_row = ts_node_end_point(*it).row;
    const uint32_t gap = top_row > end_row ? top_row - end_row : 0;
    if (!is_doc_comment(text, style) || follows_code(*it, source) || gap > kMaxRowsAboveDeclaration) break;
    taken.push_back(whole);
    top_row = ts_node_start_point(*it).row;
    if (std::any_of(kBlockOpeners.begin(), kBlockOpeners.end(),
                    [&](std::string_view opener) { return text.starts_with(opener); }))
      break;
  }
  std::reverse(taken.begin(), taken.end());
  return taken;
}

}  // namespace

std::optional<std::string> extract_doc_comment(TSNode node, const SiblingTrail& trail,
                                               std::string_view source, std::string_view language) {
  const LanguageStyle* style = style_of(language);
  if (!style || !trail.stands_at(node)) return std::nullopt;
  std::vector<std::string_view> comments =
      gather(trail, anchor_level(trail, style->anchor), source, style->style);
  if (style->style == DocCommentStyle::Lua) {
    const auto first = std::find_if(comments.begin(), comments.end(), [](std::string_view c) {
      return text::trim_start(c).starts_with("---");
    });
    comments.erase(comments.begin(), first);
  }
  if (comments.empty()) return std::nullopt;
  return clean_doc_comments(comments, style->style);
}

}  // namespace zarn::parser
