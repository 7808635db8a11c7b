// The parts of the two context hooks that do not need a daemon: the time budget, the request, the
// reminder text and the workspace they ask for.

#include <gtest/gtest.h>

#include <map>

#include "base/json.hpp"
#include "main/hooks/context_hooks.hpp"
#include "main/hooks/prompt_hint.hpp"
#include "main/hooks/session_context.hpp"
#include "support/sandbox.hpp"

namespace zarn::main::hooks {
namespace {

using std::chrono::milliseconds;

Environment env_of(std::map<std::string, std::string, std::less<>> vars) {
  return [vars = std::move(vars)](std::string_view name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(PromptHint, BudgetIsClampedAndFallsBackToThreeSeconds) {
  const std::pair<std::optional<std::string>, int> cases[] = {
      {std::nullopt, 3000}, {"", 3000},
      {"abc", 3000},        {"-5", 3000},
      {"+", 3000},          {"100", 500},
      {"10000", 4500},      {" 1200\n", 1200},
      {"+2500", 2500},      {"99999999999999999999", 3000},  // beyond 64 bits
  };
  for (const auto& [value, ms] : cases) {
    std::map<std::string, std::string, std::less<>> vars;
    if (value) vars["ZARN_HINT_BUDGET_MS"] = *value;
    EXPECT_EQ(hint_budget(env_of(vars)), milliseconds(ms)) << value.value_or("(unset)");
  }
  EXPECT_EQ(budget_text(milliseconds(3000)), "3s");
  EXPECT_EQ(budget_text(milliseconds(1200)), "1.2s");
  EXPECT_EQ(budget_text(milliseconds(2500)), "2.5s");
}

TEST(PromptHint, TellsAHookCallFromAManualOne) {
  EXPECT_EQ(prompt_hint_params(json::parse(R"({"prompt":" fix x ","session_id":"s-1","hook_event_name":1})"),
                               milliseconds(1200)),
            json::parse(
                R"({"agent_session_id":"s-1","client_budget_ms":1200,"origin":"hook","prompt":" fix x "})"));
  EXPECT_EQ(prompt_hint_params(json::parse(R"({"prompt":"fix x","session_id":7,"transcript_path":null})"),
                               milliseconds(3000))["origin"],
            "hook");
  EXPECT_EQ(
      prompt_hint_params(json::parse(R"({"prompt":"fix x"})"), milliseconds(3000)),
      json::parse(
          R"({"agent_session_id":null,"client_budget_ms":3000,"origin":"manual-cli","prompt":"fix x"})"));
  EXPECT_EQ(prompt_hint_params(json::parse("[1]"), milliseconds(500))["prompt"], "");
}

TEST(SessionContext, RemindsOnlyWhenTheIndexHoldsSymbols) {
  const std::string text = session_reminder("compact", json::parse(R"({"total_files":3,"total_nodes":42})"));
  EXPECT_EQ(text,
            "zarn context restored after compact: the local zarn daemon is serving this workspace (3 files / "
            "42 indexed symbols). Tools still available: run_pipeline({\"task\": \"...\"}) for orientation "
            "when a task does not name files/symbols; get_skeleton for structure at ~80% token savings; "
            "verify_done once BEFORE declaring multi-file work complete - it lists broken references and the "
            "exact impacted tests to run.");
  EXPECT_NE(
      session_reminder("resume", json::parse(R"({"total_nodes":5,"total_files":"3"})")).find("(0 files / 5"),
      std::string::npos);
  for (std::string_view status : {R"({"total_nodes":0,"total_files":3})", R"({"total_nodes":2.5})",
                                  R"({"total_nodes":18446744073709551615})", R"({})", R"("ready")"}) {
    EXPECT_EQ(session_reminder("resume", json::parse(status)), "") << status;
  }
}

TEST(ContextHooks, WorkspaceIsTheFlagThenTheProjectThenAnAbsoluteCwd) {
  testing::TempDir a;
  testing::TempDir b;
  testing::TempDir c;
  const fs::path canonical_a = fs::canonical(a.path());
  const fs::path canonical_b = fs::canonical(b.path());
  const Environment project = env_of({{"CLAUDE_PROJECT_DIR", b.path().string()}});
  EXPECT_EQ(hook_workspace(a.path(), project, c.path()), canonical_a);
  EXPECT_EQ(hook_workspace(std::nullopt, project, c.path()), canonical_b);
  EXPECT_EQ(hook_workspace(std::nullopt, env_of({}), c.path()), fs::canonical(c.path()));
  EXPECT_EQ(hook_workspace(std::nullopt, env_of({{"CLAUDE_PROJECT_DIR", "\xff"}}), c.path()),
            fs::canonical(c.path()));
  // A relative cwd is ignored for the current directory.
  EXPECT_EQ(hook_workspace(std::nullopt, env_of({}), fs::path("relative/x")),
            fs::canonical(fs::current_path()));
  EXPECT_EQ(hook_workspace(a.path() / "missing", project), std::nullopt);
}

}  // namespace
}  // namespace zarn::main::hooks
