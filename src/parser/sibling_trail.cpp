#include "parser/sibling_trail.hpp"

#include <array>

#include "parser/tables.hpp"

namespace zarn::parser {
namespace {

// F# writes its doc comments as "xml_doc", a kind no other grammar has.
constexpr std::array<std::string_view, 7> kCommentKinds{
    "xml_doc",     "comment",           "line_comment",         "block_comment",
    "doc_comment", "multiline_comment", "documentation_comment"};
constexpr std::array<std::string_view, 11> kDecorationKinds{
    "modifier",         "modifiers",         "attribute",        "decorator",
    "annotation",       "marker_annotation", "attribute_list",   "attribute_item",
    "access_specifier", "preproc_region",    "preproc_endregion"};

}  // namespace

bool is_comment_kind(std::string_view k) {
  return contains(kCommentKinds, k);
}

bool is_decoration_kind(std::string_view k) {
  return contains(kDecorationKinds, k);
}

void SiblingTrail::enter(TSNode node, const WalkPosition& at) {
  top_ = at.depth;
  if (levels_.size() <= top_) levels_.resize(top_ + 1);
  Level& level = levels_[top_];
  level.node = node;
  level.has_previous = at.previous_sibling.has_value();
  if (!level.has_previous) {
    level.run.clear();
  } else if (const std::string_view k = kind(*at.previous_sibling);
             is_comment_kind(k) || is_decoration_kind(k)) {
    level.run.push_back(*at.previous_sibling);
  } else {
    level.run.clear();
  }
}

}  // namespace zarn::parser
