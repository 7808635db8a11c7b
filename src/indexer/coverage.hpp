#pragma once
// `.zarn/coverage.json`: what the workspace walk left out of the index (oversized and minified files, and
// files of known but unparsable types) and the files that parsed only in part (a syntax error, after which
// symbols may be missing, whatever the language), so that the command line can name the files that were too
// large, the daemon can report them, and the context pipeline can point at files the index does not hold.
// Written by the full index and the reconcile with disk; read by anyone, without a lock. Any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "db/graph_db/graph_db.hpp"
#include "indexer/walk.hpp"

namespace zarn::indexer::incremental {

inline constexpr size_t kCoverageSkippedListed = 100;

struct CoverageSummary {
  std::vector<std::string> oversized;  // "{path} ({size_kb} KB)", in file order
  uint64_t max_file_size_kb = 0;
  uint64_t skipped_oversized = 0;
  uint64_t skipped_minified = 0;
  std::vector<std::string> partly_parsed;  // "{path} (line {n})", by path
  uint64_t partly_parsed_total = 0;
};

// Replaces the report (through a temporary file and a rename); a failure leaves the old one, silently. The
// partly parsed files are the index's, as its last syncs left them.
void write_coverage_report(const fs::path& root, const WorkspaceWalk& walk, const db::GraphDb& db);
// None when the file cannot be read or is not JSON; a member of the wrong type reads as empty or 0.
std::optional<CoverageSummary> read_coverage(const fs::path& root);

}  // namespace zarn::indexer::incremental
