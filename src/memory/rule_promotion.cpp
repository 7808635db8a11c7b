// The review pass of the pattern detector: candidates are promoted or dropped, active rules invalidated.
//
// Scopes are matched as literal text at the start of a path, byte for byte: "%", "_" and case are nothing
// special, and a scope found in the middle of a path ("lib/src/auth" for "src/auth") does not count.
#include "base/log.hpp"
#include "memory/pattern_detector.hpp"

namespace zarn::memory {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::memory::pattern_detector";

struct RuleRow {
  int64_t id = 0;
  std::string scope;
  std::string category;
  double confidence = 0;
};

std::vector<RuleRow> candidates_to_review(const db::GraphDb& db, int64_t review_limit) {
  auto lease = db.connection();
  auto statement = lease->prepare(
      "SELECT id, scope_pattern, COALESCE(category, ''), confidence FROM project_rules "
      "WHERE status = 'candidate' AND created_at < ? ORDER BY id");
  statement.bind(1, review_limit);
  std::vector<RuleRow> rows;
  while (statement.step()) {
    rows.push_back({statement.integer(0), statement.text(1), statement.text(2), statement.real(3)});
  }
  return rows;
}

// Weak automatic observations since `since` with a path under the scope; a path may carry an "alias::".
bool has_contrary_evidence(const db::GraphDb& db, std::string_view scope, int64_t since) {
  return db.connection()
             ->prepare(
                 "SELECT COUNT(*) FROM observations o WHERE o.source IN ('auto_correlate', 'auto_diff') "
                 "AND o.created_at > ?1 AND o.confidence < ?2 AND EXISTS (SELECT 1 FROM json_each(CASE WHEN "
                 "json_valid(o.file_paths) THEN o.file_paths ELSE '[]' END) p WHERE p.type = 'text' AND "
                 "instr(CASE WHEN instr(p.value, '::') > 0 THEN substr(p.value, instr(p.value, '::') + 2) "
                 "ELSE p.value END, ?3) = 1)")
             .bind_all(since, kContraryConfidence, scope)
             .scalar_integer()
             .value_or(0) > 0;
}

uint64_t review_candidates(const db::GraphDb& db, int64_t now) {
  const int64_t review_limit = now - kCandidateReviewSeconds;
  uint64_t promoted = 0;
  for (const RuleRow& rule : candidates_to_review(db, review_limit)) {
    if (rule.confidence >= kPromoteConfidence) {
      if (has_contrary_evidence(db, rule.scope, review_limit)) continue;
      db.connection()
          ->prepare("UPDATE project_rules SET status = 'active', activated_at = ? WHERE id = ?")
          .bind_all(now, rule.id)
          .run();
      ++promoted;
      log::debug(kLogTarget, "Promoted rule {} to active (scope={}, confidence={})", rule.id, rule.scope,
                 rule.confidence);
    } else if (rule.confidence < kWeakConfidence) {
      const int64_t deleted = db.connection()
                                  ->prepare("DELETE FROM project_rules WHERE id = ? AND created_at < ?")
                                  .bind_all(rule.id, now - kWeakRuleSeconds)
                                  .run();
      if (deleted > 0)
        log::debug(kLogTarget, "Deleted weak rule {} (confidence={})", rule.id, rule.confidence);
    }
  }
  return promoted;
}

// Distinct recorded paths under the scope, changed after `since` when given.
int64_t recorded_files(const db::GraphDb& db, std::string_view scope, std::optional<int64_t> since) {
  return db.connection()
      ->prepare(
          "SELECT COUNT(DISTINCT file_path) FROM file_changes WHERE instr(file_path, ?1) = 1 "
          "AND (?2 IS NULL OR detected_at > ?2)")
      .bind_all(scope, since)
      .scalar_integer()
      .value_or(0);
}

void invalidate_changed_rules(const db::GraphDb& db, int64_t now) {
  struct ActiveRule {
    int64_t id = 0;
    std::string scope;
    int64_t since = 0;
  };
  std::vector<ActiveRule> rules;
  {
    auto lease = db.connection();
    auto statement = lease->prepare(
        "SELECT id, scope_pattern, COALESCE(activated_at, created_at) FROM project_rules "
        "WHERE status = 'active' ORDER BY id");
    while (statement.step()) rules.push_back({statement.integer(0), statement.text(1), statement.integer(2)});
  }
  for (const ActiveRule& rule : rules) {
    const int64_t total = recorded_files(db, rule.scope, std::nullopt);
    if (total == 0) continue;
    const int64_t changed = recorded_files(db, rule.scope, rule.since);
    if (static_cast<double>(changed) / static_cast<double>(total) <= kInvalidationRatio) continue;
    db.connection()
        ->prepare(
            "UPDATE project_rules SET status = 'invalidated', invalidated_at = ?, "
            "invalidation_reason = 'scope_changed' WHERE id = ?")
        .bind_all(now, rule.id)
        .run();
    log::debug(kLogTarget, "Invalidated rule {} — scope {} changed >50%", rule.id, rule.scope);
  }
}

}  // namespace

uint64_t promote_rules(const db::GraphDb& db, int64_t now) {
  const uint64_t promoted = review_candidates(db, now);
  invalidate_changed_rules(db, now);
  if (promoted > 0) log::info(kLogTarget, "Rule promotion: {} rules promoted to active", promoted);
  return promoted;
}

}  // namespace zarn::memory
