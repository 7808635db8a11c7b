#include "main/hooks/stop_gate.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "support/sandbox.hpp"

namespace zarn::main::hooks {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr std::string_view kHeader =
    "zarn verify found mechanically checkable gaps between this session's work and the task:\n";
constexpr std::string_view kFooter = "\nFix each item above, then stop. This check will not repeat.";

std::optional<std::string> task_of(std::string_view transcript) {
  testing::TempDir dir;
  return first_task_text(dir.write("t.jsonl", transcript));
}

TEST(StopGateTask, TheFirstMessageAPersonWroteIsTheTask) {
  struct Case {
    std::string_view transcript;
    std::optional<std::string> task;
  };
  const Case cases[] = {
      {"{\"type\":\"user\",\"message\":{\"content\":\"<command-name>/clear</command-name>\\n "
       "<command-args></command-args>\"}}\n"
       "{\"type\":\"user\",\"message\":{\"content\":\" fix the parser \"}}\n",
       "fix the parser"},
      {"{\"type\":\"user\",\"message\":{\"content\":[{\"type\":\"image\"},{\"text\":\"one\"},{\"text\":"
       "\"two\"}]}}"
       "\r\n",
       "one\ntwo"},
      {"{\"type\":\"user\",\"isMeta\":true,\"message\":{\"content\":\"meta\"}}\n"
       "{\"type\":\"user\",\"isSidechain\":true,\"message\":{\"content\":\"side\"}}\n"
       "{\"type\":\"user\",\"message\":{\"content\":\"Stop hook feedback: fix it\"}}\n"
       "{\"type\":\"user\",\"message\":{\"content\":\"[Request interrupted by user]\"}}\n"
       "{\"type\":\"user\",\"message\":{\"content\":42}}\n"
       "{\"type\":\"user\" broken\n"
       "{\"type\":\"assistant\",\"message\":{\"content\":\"not a user\"}}\n"
       "{\"type\":\"user\",\"message\":{\"content\":\"real task\"}}\n",
       "real task"},
      // An unclosed tag runs to the end of the message.
      {"{\"type\":\"user\",\"message\":{\"content\":\"<system-reminder>keep going\"}}\n"
       "{\"type\":\"user\",\"message\":{\"content\":\"a <system-reminder>x</system-reminder>b\"}}\n",
       "a b"},
      // A blank after the colon is another writer's format, and not recognised.
      {"{\"type\": \"user\",\"message\":{\"content\":\"spaced\"}}\n", std::nullopt},
      // A line that is not UTF-8 ends the scan.
      {"{\"type\":\"x\",\"t\":\"\xff\"}\n{\"type\":\"user\",\"message\":{\"content\":\"late\"}}\n",
       std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(task_of(c.transcript), c.task) << c.transcript;
  EXPECT_EQ(first_task_text("/nonexistent/t.jsonl"), std::nullopt);
}

TEST(StopGateReason, ParseErrorsAndBrokenImportsBlockInOrder) {
  GateFindings findings;
  findings.parse_errors = parse_error_items(Json::parse(R"([{"file":"a.ts","error":"line 3"}, 7])"));
  findings.broken_imports = broken_import_items(Json::parse(
      R"([{"file":"b.ts","line":4,"imports":"helper","from_changed_file":"a.ts"},{"line":-2},{"line":1.5}])"));
  findings.dependents = format_verify_entries(Json::parse(
      R"([{"file":"c.ts","references":["helper"]},{"file":"c.test.ts"},{"file":"d.ts"},"x",{"file":"e.ts"},
          {"file":"f.ts"}])"));
  findings.spec.unmentioned_changes = {"1", "2", "3", "4", "5", "6", "7"};
  const std::string expected =
      std::string(kHeader) +
      "- a.ts no longer parses: line 3\n"
      "- ? no longer parses: syntax error\n"
      "- b.ts:4 imports `helper` from a.ts but that name no longer exists there\n"
      "- ?:0 imports `?` from ? but that name no longer exists there\n"
      "- ?:0 imports `?` from ? but that name no longer exists there\n"
      "- `c.ts` references helper you changed and was not touched: visit it and update "
      "it if the change reaches it.\n"
      "- `d.ts` references code you changed and was not touched: visit it and update it "
      "if the change reaches it.\n"
      "- `e.ts` references code you changed and was not touched: visit it and update it "
      "if the change reaches it.\n"
      "Also note (informational, not blocking): 7 changed file(s) the task never "
      "mentions: 1, 2, 3, 4, 5, 6 - double-check they were actually needed." +
      std::string(kFooter);
  EXPECT_EQ(block_reason(findings), expected);
}

TEST(StopGateReason, WhatNeverBlocksOnItsOwn) {
  GateFindings findings;
  findings.dependents = {"- dependent"};
  findings.spec.unmentioned_changes = {"x.ts"};
  findings.out_of_scope = {"x.ts"};
  EXPECT_EQ(block_reason(findings), std::nullopt) << "advisory scope";
  findings.strict_scope = true;
  const std::optional<std::string> reason = block_reason(findings);
  ASSERT_TRUE(reason);
  EXPECT_THAT(*reason,
              HasSubstr("- `x.ts` was changed but is neither mentioned by the task nor graph-connected"));
  EXPECT_THAT(*reason, HasSubstr("- dependent\n- `x.ts` was changed"));

  GateFindings spec_only;
  spec_only.spec.forbidden_touched = {"config.ts"};
  spec_only.spec.artifacts_missing = {"out.md"};
  EXPECT_EQ(block_reason(spec_only),
            std::string(kHeader) +
                "- the task says NOT to modify `config.ts` but this session changed it - revert or justify\n"
                "- the task asks you to write `out.md` and it does not exist yet" +
                std::string(kFooter));
}

TEST(StopGateTests, UntouchedTestsAreAskedForOrRun) {
  const std::vector<UntouchedTest> tests = lookup_touched(Json::parse(R"([
      {"file":"h.ts","references":["a","b"],"runnable":false},
      {"file":"done.test.ts","touched":true},
      {"file":"t1.test.ts","references":["a"]},
      {"file":"t2.test.ts","runnable":"yes"},
      {"file":3}, "junk",
      {"file":"t3.test.ts"},{"file":"t4.test.ts"},{"file":"t5.test.ts"},{"file":"t6.test.ts"},
      {"file":"t7.test.ts"},{"file":"t8.test.ts"}])"));
  ASSERT_EQ(tests.size(), 9u);
  EXPECT_FALSE(tests[0].runnable);
  EXPECT_TRUE(tests[2].runnable) << "a runnable that is no boolean counts as true";

  const TestItems asked = instruct_test_items(tests);
  EXPECT_TRUE(asked.blocking);
  ASSERT_EQ(asked.lines.size(), 8u);
  EXPECT_EQ(
      asked.lines[0],
      "- `h.ts` is a shared test helper tied to code you changed (it references a, b): UPDATE it to match "
      "your changes — hidden/CI test suites will use YOUR version of this helper.");
  EXPECT_EQ(
      asked.lines[1],
      "- `t1.test.ts` tests code you changed (references a) and was not touched: RUN it now and fix any "
      "failure; if you already ran it green, say so and stop again.");
  EXPECT_EQ(asked.lines[7], "- ...and 2 more impacted test file(s) - call verify_done for the full list.");

  const std::string long_output = "é" + std::string(599, 'x');  // 600 bytes from the end is inside "é"
  std::vector<test_runner::TestRun> runs(3);
  runs[0] = {.file = "t1.test.ts",
             .command = "npx jest t1",
             .passed = false,
             .exit_code = 1,
             .output_tail = "ab" + long_output};
  runs[1] = {.file = "t2.test.ts", .passed = true};
  runs[2] = {.file = "t6.test.ts", .skipped_reason = "file cap reached (run the remaining tests yourself)"};
  const TestItems ran = ran_test_items(tests, runs);
  EXPECT_TRUE(ran.blocking);
  ASSERT_EQ(ran.lines.size(), 3u);
  EXPECT_EQ(ran.lines[1],
            "- zarn RAN your impacted test `t1.test.ts` (`npx jest t1`) and it FAILED (exit 1). "
            "Output tail:\n" +
                long_output);
  EXPECT_EQ(
      ran.lines[2],
      "- `t6.test.ts` tests code you changed but could not be auto-run (file cap reached (run the remaining "
      "tests yourself)) - run it yourself and fix any failure before finishing");

  const std::vector<UntouchedTest> runnable_only = {{.file = "t.test.ts"}};
  EXPECT_FALSE(ran_test_items(runnable_only, {{.file = "t.test.ts", .passed = true}}).blocking);
  EXPECT_THAT(instruct_test_items({}).lines, ElementsAre());
  EXPECT_THAT(ran.lines[0], Not(HasSubstr("RUN it now")));
}

}  // namespace
}  // namespace zarn::main::hooks
