#pragma once
// Internal to the parser layer: what stands before a declaration among its siblings, and before each of its
// ancestors among theirs, as the walk that found it saw them. The doc-comment reader needs the comments and
// decorations directly above a declaration; asking tree-sitter for previous siblings or parents costs time
// in proportion to the siblings before a node (and the depth above it), which turns quadratic over long
// flat runs and deep nests. A walk feeds every node it enters to `enter` and so keeps the answer at hand.
// One trail belongs to one walk on one thread.

#include <cstdint>
#include <optional>
#include <vector>

#include "parser/syntax.hpp"

namespace zarn::parser {

class SiblingTrail {
public:
  // Call from the walk's `enter` for every node entered, before anything reads the trail.
  void enter(TSNode node, const WalkPosition& at);

  // True when `node` is the node entered last.
  bool stands_at(TSNode node) const { return top_ < levels_.size() && ts_node_eq(levels_[top_].node, node); }
  // Levels count from the walk's root (0) to the node entered last.
  uint32_t top() const { return top_; }
  TSNode node(uint32_t level) const { return levels_[level].node; }
  // The parent of the node at `level`, when the walk saw it.
  std::optional<TSNode> parent(uint32_t level) const {
    return level == 0 ? std::nullopt : std::optional<TSNode>(levels_[level - 1].node);
  }
  bool has_previous_sibling(uint32_t level) const { return levels_[level].has_previous; }
  // The unbroken run of comment and decoration siblings directly before the node at `level`, in source
  // order; empty when its previous sibling is anything else.
  const std::vector<TSNode>& run_before(uint32_t level) const { return levels_[level].run; }

private:
  struct Level {
    TSNode node{};
    bool has_previous = false;
    std::vector<TSNode> run;
  };
  std::vector<Level> levels_;  // kept past `top_` so that deep walks reuse their buffers
  uint32_t top_ = 0;
};

// The comment kinds of the grammars: "comment", "line_comment", "block_comment", "doc_comment",
// "multiline_comment", "documentation_comment", and F#'s "xml_doc".
bool is_comment_kind(std::string_view kind);
// Kinds that stand between a doc comment and its declaration: modifiers, attributes, annotations,
// decorators, access specifiers and region markers.
bool is_decoration_kind(std::string_view kind);

}  // namespace zarn::parser
