#pragma once
// Internal to the parser layer, and the one header that includes tree-sitter: parsing on this thread's
// parser, owned trees, node text and cursor-based walks. Every walk here is iterative (a `TSTreeCursor`),
// so a file nested 100,000 deep neither exhausts the stack nor turns quadratic over long flat runs of
// siblings. Trees and nodes belong to the thread that made them.

#include <tree_sitter/api.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "parser/flat_tree.hpp"

namespace zarn::parser {

struct TreeDeleter {
  void operator()(TSTree* tree) const { ts_tree_delete(tree); }
};
using Tree = std::unique_ptr<TSTree, TreeDeleter>;

// Parses the whole UTF-8 text with no previous tree on the calling thread's own parser. Throws
// `language_error` for a grammar outside the runtime's ABI versions and "Failed to parse file" when the
// parser gives no tree.
Tree parse_tree(const TSLanguage* grammar, std::string_view text,
                std::string_view language_error = kLanguageError);
// The same, with no tree as none.
std::optional<Tree> try_parse_tree(const TSLanguage* grammar, std::string_view text,
                                   std::string_view language_error = kLanguageError);

// The node's bytes, clamped to the source and widened back to character boundaries; never fails.
std::string_view node_text(TSNode node, std::string_view source);
inline std::string_view kind(TSNode node) {
  return ts_node_type(node);
}
inline uint32_t start_line(TSNode node) {
  return ts_node_start_point(node).row + 1;
}
inline uint32_t end_line(TSNode node) {
  return ts_node_end_point(node).row + 1;
}
std::optional<TSNode> field(TSNode node, std::string_view name);
// The first direct child of the kind, named or anonymous.
std::optional<TSNode> first_child_of_kind(TSNode node, std::string_view kind);
// The child at a small fixed `index` of the full child list, named and anonymous; none past its end. Only
// for small indexes: finding a child by index costs time in proportion to the index.
std::optional<TSNode> child_at(TSNode node, uint32_t index);
// Direct children that stand in the field, in order.
std::vector<TSNode> field_children(TSNode node, std::string_view name);
// The 1-based line of the first ERROR or MISSING node in pre-order.
std::optional<uint32_t> first_error_line(TSNode root);
// Pre-order search from `start` itself for the first node of the kind, at most `max_depth` levels below.
std::optional<TSNode> find_node_by_kind(TSNode start, std::string_view kind, uint32_t max_depth);

// A cursor that deletes itself.
class Cursor {
public:
  explicit Cursor(TSNode node) : cursor_(ts_tree_cursor_new(node)) {}
  ~Cursor() { ts_tree_cursor_delete(&cursor_); }
  Cursor(const Cursor&) = delete;
  Cursor& operator=(const Cursor&) = delete;
  TSTreeCursor* get() { return &cursor_; }
  TSNode node() const { return ts_tree_cursor_current_node(&cursor_); }
  std::string_view field_name() const {
    const char* name = ts_tree_cursor_current_field_name(&cursor_);
    return name ? name : "";
  }

private:
  TSTreeCursor cursor_;
};

// The direct children of a node, named and anonymous, in source order: `for (TSNode child : children(n))`.
class ChildRange {
public:
  explicit ChildRange(TSNode parent)
      : cursor_(parent), has_first_(ts_tree_cursor_goto_first_child(cursor_.get())) {}
  struct sentinel {};
  class iterator {
  public:
    explicit iterator(Cursor* cursor) : cursor_(cursor) {}
    TSNode operator*() const { return cursor_->node(); }
    std::string_view field_name() const { return cursor_->field_name(); }
    iterator& operator++() {
      if (!ts_tree_cursor_goto_next_sibling(cursor_->get())) cursor_ = nullptr;
      return *this;
    }
    bool operator==(sentinel) const { return cursor_ == nullptr; }

  private:
    Cursor* cursor_;
  };
  iterator begin() { return iterator(has_first_ ? &cursor_ : nullptr); }
  sentinel end() const { return {}; }

private:
  Cursor cursor_;
  bool has_first_;
};
inline ChildRange children(TSNode parent) {
  return ChildRange(parent);
}

// What a walk does after entering a node.
enum class Visit { descend, skip, stop };

// Where a walk stands: found from the walk's own stacks, since asking tree-sitter for a parent or a
// previous sibling costs time in proportion to the siblings before it.
struct WalkPosition {
  uint32_t depth;                          // the walk's root is at 0
  std::optional<TSNode> parent;            // none for the walk's root
  std::optional<TSNode> previous_sibling;  // named or anonymous; none for a first child and the root
  const TSTreeCursor* cursor;              // at the node, for `next_siblings`
};

// Up to `max` siblings after the walk's current node, or after its parent when `of_parent`, in order.
std::vector<TSNode> next_siblings(const WalkPosition& at, bool of_parent, size_t max);

// Pre-order over the subtree of `root`, children in source order, with one cursor and no recursion.
// `enter` takes the node, or the node and its `WalkPosition`, and decides whether to go below; `leave(node)`
// follows the children of every node that was entered with `descend`, unless the walk stops.
template <typename Enter, typename Leave>
void walk(TSNode root, Enter&& enter, Leave&& leave) {
  Cursor cursor(root);
  std::vector<TSNode> ancestors;   // of the current node
  std::optional<TSNode> previous;  // the current node's previous sibling
  for (;;) {
    const TSNode node = cursor.node();
    Visit visit;
    if constexpr (std::is_invocable_v<Enter, TSNode, const WalkPosition&>) {
      const WalkPosition position{static_cast<uint32_t>(ancestors.size()),
                                  ancestors.empty() ? std::nullopt : std::optional<TSNode>(ancestors.back()),
                                  previous, cursor.get()};
      visit = enter(node, position);
    } else {
      visit = enter(node);
    }
    if (visit == Visit::stop) return;
    if (visit == Visit::descend) {
      if (ts_tree_cursor_goto_first_child(cursor.get())) {
        ancestors.push_back(node);
        previous.reset();
        continue;
      }
      leave(node);
    }
    previous = node;
    while (!ts_tree_cursor_goto_next_sibling(cursor.get())) {
      if (!ts_tree_cursor_goto_parent(cursor.get())) return;
      previous = ancestors.back();
      ancestors.pop_back();
      leave(cursor.node());
    }
  }
}

template <typename Enter>
void walk(TSNode root, Enter&& enter) {
  walk(root, std::forward<Enter>(enter), [](TSNode) {});
}

}  // namespace zarn::parser
