#include "verify/report.hpp"

#include <fmt/core.h>

#include <algorithm>

#include "base/json.hpp"
#include "base/text.hpp"
#include "test_runner/test_files.hpp"

namespace zarn::verify {
namespace {

constexpr size_t kRunnableNamesShown = 5;
constexpr size_t kHelpersNamedBesideRuns = 3;
constexpr size_t kHelpersNamedAlone = 4;

Json impacted_test_value(const ImpactedTest& test) {
  return Json{{"file", test.file},
              {"references", test.references},
              {"touched", test.touched},
              {"runnable", test.runnable}};
}

std::string test_verdict(const VerifyReport& report) {
  std::vector<std::string> runnable;
  std::vector<std::string> helpers;
  for (const ImpactedTest& test : report.impacted_tests)
    (test.runnable ? runnable : helpers).push_back(test.file);
  const auto others = std::count_if(report.dependents_pending.begin(), report.dependents_pending.end(),
                                    [](const PendingDependent& d) { return !is_test_file_path(d.file); });
  const std::string visit =
      others > 0 ? fmt::format(" Also visit the {} non-test dependent file(s) listed.", others) : "";
  if (!runnable.empty()) {
    const std::string helper_note =
        helpers.empty() ? ""
                        : fmt::format(" First UPDATE the shared test helper(s) they rely on: {}.",
                                      join_limited(helpers, kHelpersNamedBesideRuns));
    return fmt::format(
        "CHECK: {} test file(s) are tied to code you changed — RUN them now ({}); structure verified, but a "
        "passing run of exactly these tests is the only mechanical proof of behavior.{}{}",
        runnable.size(), join_limited(runnable, kRunnableNamesShown), helper_note, visit);
  }
  return fmt::format(
      "CHECK: {} shared test helper file(s) reference code you changed and were not touched — UPDATE them to "
      "match your changes ({}), then run the suites that import them; hidden or CI test runs will use YOUR "
      "version of these helpers.{}",
      helpers.size(), join_limited(helpers, kHelpersNamedAlone), visit);
}

}  // namespace

Json report_to_value(const VerifyReport& report) {
  Json value = Json::object();
  value["changed_files"] = report.changed_files;
  Json& parse_errors = value["parse_errors"] = Json::array();
  for (const ParseErrorEntry& e : report.parse_errors)
    parse_errors.push_back({{"file", e.file}, {"error", e.error}});
  Json& pending = value["dependents_pending"] = Json::array();
  for (const PendingDependent& d : report.dependents_pending) {
    pending.push_back({{"file", d.file}, {"references", d.references}, {"lines", d.lines}});
  }
  if (report.dependents_pending_omitted > 0)
    value["dependents_pending_omitted"] = report.dependents_pending_omitted;
  value["dependents_updated"] = report.dependents_updated;
  Json& broken = value["broken_imports"] = Json::array();
  for (const BrokenImport& b : report.broken_imports) {
    broken.push_back({{"file", b.file},
                      {"line", b.line},
                      {"imports", b.imports},
                      {"from_changed_file", b.from_changed_file}});
  }
  if (!report.broken_calls.empty()) {
    Json& calls = value["broken_calls"] = Json::array();
    for (const BrokenCall& c : report.broken_calls) {
      calls.push_back({{"file", c.file},
                       {"line", c.line},
                       {"calls", c.calls},
                       {"from_changed_file", c.from_changed_file}});
    }
  }
  Json& tests = value["impacted_tests"] = Json::array();
  for (const ImpactedTest& test : report.impacted_tests) tests.push_back(impacted_test_value(test));
  Json& drift = value["docs_drift"] = Json::array();
  for (const DocsDriftEntry& d : report.docs_drift) {
    drift.push_back({{"file", d.file},
                     {"line", d.line},
                     {"symbol", d.symbol},
                     {"from_changed_file", d.from_changed_file}});
  }
  value["summary"] = report.summary;
  if (!report.timings_ms.empty()) value["timings_ms"] = report.timings_ms;
  return value;
}

std::string join_limited(const std::vector<std::string>& texts, size_t limit) {
  const std::vector<std::string> shown(texts.begin(), texts.begin() + std::min(limit, texts.size()));
  const std::string joined = text::join(shown, ", ");
  if (texts.size() <= limit) return joined;
  return fmt::format("{} +{} more", joined, texts.size() - limit);
}

std::string verdict(const VerifyReport& report) {
  if (!report.broken_imports.empty() || !report.broken_calls.empty()) {
    const std::string what = report.broken_calls.empty()
                                 ? fmt::format("{} import(s)", report.broken_imports.size())
                             : report.broken_imports.empty()
                                 ? fmt::format("{} call(s)", report.broken_calls.size())
                                 : fmt::format("{} import(s) and {} call(s)", report.broken_imports.size(),
                                               report.broken_calls.size());
    return fmt::format(
        "NOT DONE: {} reference names that no longer exist (fix these first), {} dependent file(s) "
        "untouched — check each listed call site before declaring the task complete.",
        what, report.dependents_pending.size());
  }
  if (!report.parse_errors.empty()) {
    return fmt::format("NOT DONE: {} touched file(s) no longer parse — fix syntax before anything else.",
                       report.parse_errors.size());
  }
  if (!report.impacted_tests.empty()) return test_verdict(report);
  if (!report.dependents_pending.empty()) {
    return fmt::format(
        "CHECK: {} file(s) reference symbols you changed and were not touched — visit each listed call site "
        "and confirm it still holds, then you are done.",
        report.dependents_pending.size());
  }
  if (!report.docs_drift.empty()) {
    return fmt::format(
        "CHECK: code is consistent, but {} markdown location(s) still reference symbol(s) this session "
        "removed "
        "or renamed — update the listed docs or confirm they are intentionally historical.",
        report.docs_drift.size());
  }
  return "VERIFIED: touched files parse, no broken imports, every known dependent was also updated.";
}

}  // namespace zarn::verify
