#pragma once
// The active project rules that hold for some folders of the code base, for the capsules that show code from
// them. The daemon's pattern detector is the only writer of the rules; this side only reads. Any thread.

#include <string>
#include <vector>

#include "db/graph_db/graph_db.hpp"

namespace zarn::memory {

struct ProjectRule {
  std::string rule_text;
  double confidence = 0;
  std::string scope_pattern;

  bool operator==(const ProjectRule&) const = default;
};

// The rules of each scope (a folder path) whose pattern is a prefix of it or has it as a prefix, at most
// `kRulesPerScope` a scope, highest confidence first; ASCII case is ignored, and "_" and "%" are wildcards
// of a stored pattern but stand for themselves in the scope. Of the rows of all scopes only the first of each
// pattern is kept, and those are sorted by confidence, equal ones in scope order. No scope reads nothing.
// Throws the first `DbError`.
std::vector<ProjectRule> active_rules_for_scope(const db::GraphDb& db,
                                                const std::vector<std::string>& scopes);
inline constexpr int kRulesPerScope = 5;

}  // namespace zarn::memory
