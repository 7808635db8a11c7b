#pragma once
// The completion check: before an agent declares a task done, whether the files it changed still parse,
// whether the imports of what it changed still find their names, which callers it left untouched, which
// tests are tied to the change and which docs still name what it removed, ending in one verdict line.
// The `verify` command and the daemon's `verify_done` tool call it. It never fails; it blocks its thread
// on index queries, file reads, parsing and git.

#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "verify/changed_files.hpp"
#include "verify/doc_drift.hpp"
#include "verify/report.hpp"

namespace zarn::db {
class GraphDb;
}

namespace zarn::verify {

namespace fs = std::filesystem;

// What the tests phase is given.
struct TestsPhaseInput {
  const fs::path& root;
  const std::vector<PendingDependent>& dependents_pending;  // already truncated
  const std::vector<std::string>& dependents_updated;
  const std::vector<std::string>& changed_files;  // the parseable ones, in change-set order
  const std::set<std::string>& touched;
};

// The two phases that live with the test runner and the docs scan. An unset one finds nothing.
struct LaterPhases {
  std::function<std::vector<ImpactedTest>(const TestsPhaseInput&)> impacted_tests;
  std::function<std::vector<DocsDriftEntry>(const fs::path& root, const RemovedSymbols& removed)> docs_drift;
};

// `changes` absent: git could not list them, and the report says verification is unavailable.
VerifyReport run_verify_done(const std::optional<ChangedFiles>& changes, const db::GraphDb& db,
                             const fs::path& root, const LaterPhases& phases = {});

}  // namespace zarn::verify
