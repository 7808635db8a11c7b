#include "parser/body_walk.hpp"

#include <algorithm>
#include <vector>

#include "parser/declarations.hpp"

namespace zarn::parser {
namespace {

bool has_kind(std::span<const std::string_view> kinds, std::string_view k) {
  return std::find(kinds.begin(), kinds.end(), k) != kinds.end();
}

// How the children of an entered node are treated.
enum class Scope {
  open,  // each child by its role, under the frame's parent
  type,  // only the chosen member bodies are entered
};

struct Frame {
  Scope scope;
  std::optional<size_t> parent;  // index into the walk's parents
  std::vector<TSNode> bodies;    // for a type: the children searched for members
};

class BodyWalk {
public:
  BodyWalk(std::string_view source, std::string_view path, const BodyWalkRules& rules,
           std::optional<MemberParent> parent, ParseResult& out)
      : source_(source), path_(path), rules_(rules), out_(out) {
    if (parent) parents_.push_back(std::move(*parent));
  }

  Visit enter(TSNode node, const WalkPosition& at) {
    trail_.enter(node, at);
    if (frames_.empty()) return visit(node, parents_.empty() ? std::nullopt : std::optional<size_t>(0));
    const Frame& top = frames_.back();
    if (top.scope == Scope::open) return visit(node, top.parent);
    const bool is_body = std::any_of(top.bodies.begin(), top.bodies.end(),
                                     [&](TSNode body) { return ts_node_eq(body, node); });
    if (!is_body) return Visit::skip;
    return open(top.parent);
  }

  void leave() { frames_.pop_back(); }

private:
  Visit open(std::optional<size_t> parent, Scope scope = Scope::open, std::vector<TSNode> bodies = {}) {
    frames_.push_back({scope, parent, std::move(bodies)});
    return Visit::descend;
  }

  std::optional<std::string_view> fqn_of(std::optional<size_t> parent) const {
    if (!parent) return std::nullopt;
    return parents_[*parent].fqn;
  }

  void add_member(std::optional<db::Node> node, std::optional<size_t> parent) {
    if (!node) return;
    if (parent)
      out_.relations.push_back(
          {.source_id = parents_[*parent].id, .target_id = node->id, .type = std::string(kContains)});
    out_.nodes.push_back(std::move(*node));
  }

  std::vector<TSNode> member_bodies(TSNode type) const {
    std::vector<TSNode> bodies;
    for (TSNode child : children(type)) {
      if (!has_kind(rules_.body_kinds, kind(child))) continue;
      bodies.push_back(child);
      if (rules_.first_body_only) break;
    }
    return bodies;
  }

  Visit visit(TSNode node, std::optional<size_t> parent) {
    const std::string_view k = kind(node);
    if (has_kind(rules_.looked_through_kinds, k)) return open(parent);
    if (has_kind(rules_.type_kinds, k)) {
      std::optional<db::Node> type = type_node(node, source_, path_, rules_.language, trail_);
      if (!type) return Visit::skip;
      parents_.push_back({type->id, type->fqn});
      out_.nodes.push_back(std::move(*type));
      return open(parents_.size() - 1, Scope::type, member_bodies(node));
    }
    if (has_kind(rules_.callable_kinds, k)) {
      add_member(function_node(node, source_, path_, rules_.language, fqn_of(parent), trail_), parent);
      return Visit::skip;
    }
    if (rules_.member_builder && has_kind(rules_.member_kinds, k)) {
      add_member(rules_.member_builder(node, source_, path_, fqn_of(parent), trail_), parent);
      return Visit::skip;
    }
    if (has_kind(rules_.leaf_kinds, k)) return Visit::skip;
    if (!parent || rules_.walk_other_kinds_in_types) return open(parent);
    return Visit::skip;
  }

  std::string_view source_;
  std::string_view path_;
  const BodyWalkRules& rules_;
  ParseResult& out_;
  SiblingTrail trail_;
  std::vector<MemberParent> parents_;  // every parent seen; frames refer to them by index
  std::vector<Frame> frames_;          // one for each node entered with `descend`
};

}  // namespace

void body_walk(TSNode root, std::string_view source, std::string_view path, const BodyWalkRules& rules,
               std::optional<MemberParent> parent, ParseResult& out) {
  BodyWalk state(source, path, rules, std::move(parent), out);
  walk(
      root, [&](TSNode node, const WalkPosition& at) { return state.enter(node, at); },
      [&](TSNode) { state.leave(); });
}

}  // namespace zarn::parser
