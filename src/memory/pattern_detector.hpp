#pragma once
// Project rules from recurring automatic observations: observations of one category about one folder
// become a candidate rule, a strong candidate becomes active after two days unless weak evidence against
// it came in, a weak one goes after a week, and an active rule falls once most of its folder's recorded
// files have changed since. The daemon's pattern task runs both passes, in turn, and is the only writer of
// the rules; `memory::active_rules_for_scope` reads them. Passes on one thread at a time; the helpers are
// pure.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/graph_db/graph_db.hpp"

namespace zarn::memory {

// Groups the newest `kPatternObservations` categorised automatic observations younger than
// `kPatternWindowSeconds` by (scope, category) and stores a candidate for each group of at least
// `kMinPatternGroup` that has no candidate or active rule yet, stamped `now`. Returns the candidates
// created; throws the first `DbError`, keeping the candidates before it.
uint64_t detect_patterns(const db::GraphDb& db, int64_t now);
inline constexpr int64_t kPatternWindowSeconds = 604'800;  // 7 days
inline constexpr int kPatternObservations = 500;
inline constexpr size_t kMinPatternGroup = 3;
inline constexpr size_t kKeyTermsPerRule = 10;

// Reviews the candidates older than `kCandidateReviewSeconds` at `now`, then invalidates the active rules
// whose scope changed too much. Returns the candidates promoted; throws the first `DbError`.
uint64_t promote_rules(const db::GraphDb& db, int64_t now);
inline constexpr int64_t kCandidateReviewSeconds = 172'800;  // 2 days
inline constexpr double kPromoteConfidence = 0.7;
inline constexpr double kWeakConfidence = 0.5;
inline constexpr double kContraryConfidence = 0.4;    // weaker automatic observations speak against a rule
inline constexpr int64_t kWeakRuleSeconds = 604'800;  // 7 days
inline constexpr double kInvalidationRatio = 0.5;     // changed files over recorded files, strictly above

// The folder that an observation's paths have in common: entries lose an "alias::" prefix, an entry
// without "/" has no folder, and several folders give their common leading text, cut back to a "/" unless
// it is a whole folder or holds no "/". None when no entry has a folder or the common text is empty or
// only "/"; "" for a single folder at the root ("/x.rs").
std::optional<std::string> rule_scope(const std::vector<std::string>& paths);

// The rule's sentence for its category, e.g. "Security-sensitive patterns in src/auth: token, login".
std::string rule_text(std::string_view category, std::string_view scope, std::string_view key_terms);

// The `kKeyTermsPerRule` most frequent content words of the texts (`db::tokenize`), most frequent first
// and equal ones in byte order, joined with ", ". Content words leave out stop words, the words that the
// automatic observations are written with, the tool an observation follows and the file paths it names.
std::string key_terms(const std::vector<std::string>& contents);

}  // namespace zarn::memory
