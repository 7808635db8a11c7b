#pragma once
// The uses a change left broken: imports and calls of names that a changed file no longer defines, found in
// the working tree rather than in the index, whose edges into a removed name are gone once a sync has
// stored the change. An importer is one whose import resolves to the changed file as the indexer resolves
// it (Python packages, Go package folders, relative specifiers); the changed file itself and, in Go, the
// other files of its package need none. One task's thread.

#include <filesystem>
#include <vector>

#include "verify/changed_sources.hpp"
#include "verify/report.hpp"

namespace zarn::db {
class GraphDb;
}

namespace zarn::verify {

namespace fs = std::filesystem;

struct BrokenUses {
  std::vector<BrokenImport> imports;  // by file, then line
  std::vector<BrokenCall> calls;      // by file, then line, then name
};

// Reads the files below the root that the ignore files and the walk's skipped folders leave, at most
// `kMaxUseFilesRead` of at most 2,000,000 bytes each, and parses those whose text holds a removed name.
// A name still counts as defined when its file gives it a value by other means (an alias, an import) or,
// in Go, when another file of the package defines it.
BrokenUses find_broken_uses(const fs::path& root, const db::GraphDb& db, std::vector<ChangedSource>& sources);

inline constexpr size_t kMaxUseFilesRead = 50'000;

}  // namespace zarn::verify
