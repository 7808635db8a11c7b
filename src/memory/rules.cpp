#include "memory/rules.hpp"

#include <algorithm>
#include <set>

#include "db/sqlite/like.hpp"

namespace zarn::memory {

std::vector<ProjectRule> active_rules_for_scope(const db::GraphDb& db,
                                                const std::vector<std::string>& scopes) {
  std::vector<ProjectRule> rules;
  if (scopes.empty()) return rules;
  std::set<std::string, std::less<>> patterns;
  auto lease = db.connection();
  for (const std::string& scope : scopes) {
    auto statement = lease->prepare(
        "SELECT rule_text, confidence, scope_pattern FROM project_rules WHERE status = 'active' AND "
        "(?1 LIKE scope_pattern || '%' OR scope_pattern LIKE ?3 ESCAPE '\\') ORDER BY confidence DESC "
        "LIMIT ?2");
    statement.bind_all(scope, kRulesPerScope, db::like_prefix(scope));
    while (statement.step()) {
      ProjectRule rule{statement.text(0), statement.real(1), statement.text(2)};
      if (patterns.insert(rule.scope_pattern).second) rules.push_back(std::move(rule));
    }
  }
  std::stable_sort(rules.begin(), rules.end(),
                   [](const ProjectRule& a, const ProjectRule& b) { return a.confidence > b.confidence; });
  return rules;
}

}  // namespace zarn::memory
