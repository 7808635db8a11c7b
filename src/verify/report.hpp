#pragma once
// The completion check's report: what it found and the one verdict line that tells an agent what to do
// next. Plain values and their JSON form; any thread.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.hpp"
#include "test_runner/discovery.hpp"
#include "verify/doc_drift.hpp"

namespace zarn::verify {

struct ParseErrorEntry {
  std::string file;
  std::string error;
};

struct BrokenImport {
  std::string file;  // the importing file
  uint32_t line = 0;
  std::string imports;  // the imported name that no longer exists
  std::string from_changed_file;

  bool operator==(const BrokenImport&) const = default;
};

// A use of a name that a changed file no longer defines, in code that reaches that file: a call in the file
// itself, a call from a file of the same Go package, or a call qualified by the module an import binds.
struct BrokenCall {
  std::string file;  // the calling file
  uint32_t line = 0;
  std::string calls;  // the name that no longer exists
  std::string from_changed_file;

  auto operator<=>(const BrokenCall&) const = default;
};

struct VerifyReport {
  std::vector<std::string> changed_files;
  std::vector<ParseErrorEntry> parse_errors;
  std::vector<PendingDependent> dependents_pending;
  std::vector<std::string> dependents_updated;
  std::vector<BrokenImport> broken_imports;
  std::vector<BrokenCall> broken_calls;
  std::vector<ImpactedTest> impacted_tests;
  std::vector<DocsDriftEntry> docs_drift;
  std::string summary;
  uint64_t dependents_pending_omitted = 0;
  std::map<std::string, uint64_t> timings_ms;  // empty unless the check was slow
};

// Keys in byte order; `dependents_pending_omitted` only when above 0, `broken_calls` and `timings_ms` only
// when not empty.
Json report_to_value(const VerifyReport& report);

// The first `limit` texts joined with ", ", then " +N more" for the rest.
std::string join_limited(const std::vector<std::string>& texts, size_t limit);

// The verdict line from the report's lists: "NOT DONE: ", "CHECK: " or "VERIFIED: " and what to do.
std::string verdict(const VerifyReport& report);

}  // namespace zarn::verify
