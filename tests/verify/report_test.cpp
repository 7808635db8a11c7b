#include "verify/report.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/json.hpp"

namespace zarn::verify {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

TEST(VerifyReport, JsonLeavesOutEmptyExtrasAndNamesTheBrokenImport) {
  VerifyReport report;
  report.changed_files = {"a.ts"};
  report.broken_imports = {{"b.ts", 1, "helper", "a.ts"}};
  report.summary = "s";
  EXPECT_EQ(json::compact(report_to_value(report)),
            R"({"broken_imports":[{"file":"b.ts","from_changed_file":"a.ts","imports":"helper","line":1}],)"
            R"("changed_files":["a.ts"],"dependents_pending":[],"dependents_updated":[],"docs_drift":[],)"
            R"("impacted_tests":[],"parse_errors":[],"summary":"s"})");
  report.dependents_pending_omitted = 18;
  report.timings_ms = {{"total", 6000}};
  const Json value = report_to_value(report);
  EXPECT_EQ(value["dependents_pending_omitted"], 18);
  EXPECT_EQ(value["timings_ms"]["total"], 6000);
}

TEST(VerifyReport, JoinLimited) {
  EXPECT_EQ(join_limited({"a", "b"}, 3), "a, b");
  EXPECT_EQ(join_limited({"1", "2", "3", "4", "5", "6", "7"}, 5), "1, 2, 3, 4, 5 +2 more");
}

TEST(VerifyReport, TheFirstApplicableRuleGivesTheVerdict) {
  VerifyReport report;
  EXPECT_THAT(verdict(report), StartsWith("VERIFIED: "));
  report.docs_drift = {{"README.md", 3, "formatRow", "a.ts"}};
  EXPECT_THAT(verdict(report), StartsWith("CHECK: code is consistent, but 1 markdown"));
  report.dependents_pending = {{"c.ts", {"x"}, {}}, {"c.test.ts", {"x"}, {}}};
  EXPECT_THAT(verdict(report), StartsWith("CHECK: 2 file(s) reference symbols"));
  report.impacted_tests = {
      {"a.test.ts", {}, false, true}, {"b.test.ts", {}, false, true}, {"tests/helpers.ts", {}, false, false}};
  EXPECT_EQ(
      verdict(report),
      "CHECK: 2 test file(s) are tied to code you changed — RUN them now (a.test.ts, b.test.ts); structure "
      "verified, but a passing run of exactly these tests is the only mechanical proof of behavior. First "
      "UPDATE the shared test helper(s) they rely on: tests/helpers.ts. Also visit the 1 non-test dependent "
      "file(s) listed.");
  report.impacted_tests = {{"tests/helpers.ts", {}, false, false}};
  EXPECT_THAT(verdict(report), StartsWith("CHECK: 1 shared test helper file(s)"));
  report.parse_errors = {{"a.ts", "syntax error at line 2"}};
  EXPECT_THAT(verdict(report), StartsWith("NOT DONE: 1 touched file(s) no longer parse"));
  report.broken_imports = {{"b.ts", 1, "helper", "a.ts"}};
  EXPECT_THAT(verdict(report),
              HasSubstr("1 import(s) reference names that no longer exist (fix these first), 2 "
                        "dependent file(s) untouched"));
}

}  // namespace
}  // namespace zarn::verify
