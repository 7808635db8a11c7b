#pragma once
// Which test files a change can break: test files among the untouched dependents that the index knows,
// test files that were changed themselves, and test files anywhere in the repository whose imports point at
// a changed file, found by a bounded walk. Each is marked touched (changed) and runnable (it holds test
// markers; without them it is a shared helper). Never fails: unreadable or unparsable files are passed over.
// Blocks on file reads and parsing; any thread may call.

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/json_fwd.hpp"

namespace zarn::verify {

namespace fs = std::filesystem;

struct ImpactedTest {
  std::string file;                     // repository-relative, "/" separators
  std::vector<std::string> references;  // names used from changed files, or their paths; in byte order
  bool touched = false;
  bool runnable = false;
};

OrderedJson to_json(const ImpactedTest& test);

// A dependent that the change reaches and the agent left alone, with what ties it to the change.
struct PendingDependent {
  std::string file;
  std::vector<std::string> references;  // byte order
  std::vector<int64_t> lines;           // ascending
};

struct ImpactedFields {
  std::vector<std::string> references;
  bool touched = false;
  bool runnable = false;
};
using ImpactedMap = std::map<std::string, ImpactedFields>;  // by file

// The walk stops after reading this many files, or once the map holds this many entries.
inline constexpr size_t kMaxFilesRead = 5000;
inline constexpr size_t kMaxImpactedTests = 50;
inline constexpr size_t kMaxReadBytes = 2'000'000;

// The tests phase of the completion check: the three sources in order, in file order. `changed` holds the
// parseable changed files in change-set order; they are also the touched set.
std::vector<ImpactedTest> find_impacted_tests(const fs::path& root,
                                              const std::vector<PendingDependent>& pending,
                                              const std::vector<std::string>& updated,
                                              const std::vector<std::string>& changed);

// Adds to `impacted` the test files below `root`, neither impacted yet nor touched, that import a changed
// file, with the names they import from it (or its path when they name none).
void collect_related_files(const fs::path& root, const std::vector<std::string>& changed,
                           const std::set<std::string>& touched, ImpactedMap& impacted);

}  // namespace zarn::verify
