#pragma once
// Internal to the parser layer: the body-scoped declaration walk that the Java, Ruby, C# and C/C++
// extractors share. A type is built and only its member bodies are searched; a callable inside a type is a
// method of it, with a CONTAINS relation; outside any type the walk goes through every node. Each language
// gives its kinds as one `BodyWalkRules`. The walk uses one cursor and an explicit stack, so nesting of any
// depth is safe, and it appends in pre-order. Pure: any thread, one walk per call.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "parser/extractors.hpp"
#include "parser/sibling_trail.hpp"

namespace zarn::parser {

// The type (or, for C and C++, the file module) whose members the walk is in.
struct MemberParent {
  std::string id;
  std::string fqn;
};

// A builder for member kinds other than callables (C# properties).
using MemberBuilder = std::optional<db::Node> (*)(TSNode node, std::string_view source, std::string_view path,
                                                  std::optional<std::string_view> parent_fqn,
                                                  const SiblingTrail& trail);

struct BodyWalkRules {
  std::string_view language;  // stored in every Node and given to the doc-comment reader
  std::span<const std::string_view> type_kinds;
  // The children of a type searched for members: every child of these kinds, or the first one only.
  std::span<const std::string_view> body_kinds;
  bool first_body_only = false;
  std::span<const std::string_view> callable_kinds;
  // Walked through with the current parent, inside types too (namespaces, preprocessor blocks).
  std::span<const std::string_view> looked_through_kinds = {};
  // Neither built nor walked into.
  std::span<const std::string_view> leaf_kinds = {};
  // Any other kind is walked with the current parent (C, C++); otherwise only outside types.
  bool walk_other_kinds_in_types = false;
  std::span<const std::string_view> member_kinds = {};
  MemberBuilder member_builder = nullptr;
};

// Appends the Nodes and CONTAINS relations found from `root`; `parent`, when given, contains what is
// found outside any type.
void body_walk(TSNode root, std::string_view source, std::string_view path, const BodyWalkRules& rules,
               std::optional<MemberParent> parent, ParseResult& out);

}  // namespace zarn::parser
