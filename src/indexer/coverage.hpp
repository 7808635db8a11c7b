#pragma once
// `.zarn/coverage.json`: what the workspace walk left out of the index (oversized and minified files, and
// files of known but unparsable types), so that the command line can name the files that were too large,
// the daemon can report them, and the context pipeline can point at files the index does not hold. Written
// by the full index and the reconcile with disk; read by anyone, without a lock. Any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "indexer/walk.hpp"

namespace zarn::indexer::incremental {

inline constexpr size_t kCoverageSkippedListed = 100;

struct CoverageSummary {
  std::vector<std::string> oversized;  // "{path} ({size_kb} KB)", in file order
  uint64_t max_file_size_kb = 0;
  uint64_t skipped_oversized = 0;
  uint64_t skipped_minified = 0;
};

// Replaces the report (through a temporary file and a rename); a failure leaves the old one, silently.
void write_coverage_report(const fs::path& root, const WorkspaceWalk& walk);
// None when the file cannot be read or is not JSON; a member of the wrong type reads as empty or 0.
std::optional<CoverageSummary> read_coverage(const fs::path& root);

}  // namespace zarn::indexer::incremental
