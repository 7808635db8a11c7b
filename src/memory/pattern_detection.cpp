// The detection pass of the pattern detector: groups of observations become candidate rules.
#include <fmt/format.h>

#include <map>
#include <utility>

#include "base/json.hpp"
#include "base/log.hpp"
#include "memory/pattern_detector.hpp"

namespace zarn::memory {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::memory::pattern_detector";

struct Member {
  std::string content;
  int64_t observation_id = 0;
  double confidence = 0;
};

// By (scope, category); members newest first.
using PatternGroups = std::map<std::pair<std::string, std::string>, std::vector<Member>>;

// The paths of a row when they are a non-empty JSON array of texts.
std::optional<std::vector<std::string>> path_list(std::string_view file_paths) {
  const std::optional<Json> value = json::try_parse(file_paths);
  if (!value || !value->is_array() || value->empty()) return std::nullopt;
  std::vector<std::string> paths;
  for (const Json& entry : *value) {
    if (!entry.is_string()) return std::nullopt;
    paths.push_back(entry.get<std::string>());
  }
  return paths;
}

PatternGroups pattern_groups(const db::GraphDb& db, int64_t now) {
  auto lease = db.connection();
  auto statement = lease->prepare(
      "SELECT id, content, COALESCE(file_paths, '[]'), COALESCE(category, ''), confidence FROM observations "
      "WHERE source IN ('auto_correlate', 'auto_diff', 'auto_pattern') AND category IS NOT NULL AND "
      "category != '' AND created_at > ? ORDER BY created_at DESC, id DESC LIMIT ?");
  statement.bind_all(now - kPatternWindowSeconds, kPatternObservations);
  PatternGroups groups;
  while (statement.step()) {
    const std::optional<std::vector<std::string>> paths = path_list(statement.text_view(2));
    if (!paths) continue;
    const std::optional<std::string> scope = rule_scope(*paths);
    if (!scope || scope->empty()) continue;
    groups[{*scope, statement.text(3)}].push_back(
        {statement.text(1), statement.integer(0), statement.real(4)});
  }
  return groups;
}

bool has_live_rule(const db::GraphDb& db, std::string_view scope, std::string_view category) {
  return db.connection()
      ->prepare(
          "SELECT id FROM project_rules WHERE scope_pattern = ? AND category = ? AND status != 'invalidated'")
      .bind_all(scope, category)
      .scalar_integer()
      .has_value();
}

void insert_candidate(const db::GraphDb& db, const std::string& scope, const std::string& category,
                      const std::vector<Member>& members, int64_t now) {
  std::vector<std::string> contents;
  std::vector<std::string> ids;
  double confidence_sum = 0;
  for (const Member& member : members) {
    contents.push_back(member.content);
    ids.push_back(std::to_string(member.observation_id));
    confidence_sum += member.confidence;
  }
  db.connection()
      ->prepare(
          "INSERT INTO project_rules (scope_pattern, rule_text, confidence, status, category, "
          "source_observation_ids, observation_count, created_at) VALUES (?, ?, ?, 'candidate', ?, ?, ?, ?)")
      .bind_all(scope, rule_text(category, scope, key_terms(contents)),
                confidence_sum / static_cast<double>(members.size()), category, json::compact(Json(ids)),
                static_cast<int64_t>(members.size()), now)
      .run();
}

}  // namespace

uint64_t detect_patterns(const db::GraphDb& db, int64_t now) {
  uint64_t created = 0;
  for (const auto& [key, members] : pattern_groups(db, now)) {
    const auto& [scope, category] = key;
    if (members.size() < kMinPatternGroup || has_live_rule(db, scope, category)) continue;
    insert_candidate(db, scope, category, members, now);
    ++created;
    log::debug(kLogTarget, "Created rule candidate: scope={}, category={}, observations={}", scope, category,
               members.size());
  }
  if (created > 0) log::info(kLogTarget, "Pattern detector: created {} rule candidates", created);
  return created;
}

}  // namespace zarn::memory
