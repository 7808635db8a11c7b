#pragma once
// The callers a change may affect, from the index: the files whose edges reach the names a changed file
// changed, those the agent touched apart. One task's thread.

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "verify/changed_sources.hpp"
#include "verify/importers.hpp"
#include "verify/report.hpp"

namespace zarn::db {
class GraphDb;
}

namespace zarn::verify {

namespace fs = std::filesystem;

struct Pending {
  std::set<std::string> names;
  std::set<int64_t> lines;
};

struct Dependents {
  std::map<std::string, Pending> pending;
  std::set<std::string> updated;
};

// For a changed file with a committed version that parsed, the edges into the names whose definitions
// changed, each kept only when the caller's code still names it (a file that imports a package and never
// names the changed symbol is no dependent of the change); for any other changed file, the edges into all
// of it, at most 500 rows. A failed query counts as no rows.
Dependents find_dependents(const fs::path& root, const db::GraphDb& db, std::vector<ChangedSource>& sources,
                           const std::set<std::string>& touched);

// Adds the files of the broken uses: untouched ones to the pending files, touched ones to the updated.
void add_broken_users(const BrokenUses& uses, const std::set<std::string>& touched, Dependents& dependents);

// Test files first, then the callers with the most referenced names, at most 12 of them; the rest are
// counted in `dependents_pending_omitted`.
void list_pending(const std::map<std::string, Pending>& pending, VerifyReport& report);

}  // namespace zarn::verify
