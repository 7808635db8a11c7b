#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/json.hpp"
#include "base/text.hpp"
#include "served_repo_fixture.hpp"
#include "socket_server/prompt/classify.hpp"
#include "socket_server/prompt/hint_policy.hpp"
#include "socket_server/tools/tools.hpp"
#include "support/env_override.hpp"

namespace zarn::socket_server::testing {
namespace {

using ::testing::HasSubstr;
using zarn::testing::EnvOverride;

constexpr std::string_view kNoMatchPrompt = "how would we speed up the nightly import of archived tickets";

class PromptHintTest : public ServedRepoTest {
protected:
  PromptHintTest() {
    add_nodes(db(), {make_node("n1", "parseConfig", "src/loader.ts"), make_node("n2", "main", "src/app.ts")});
    repo.write(".zarn/zarn.toml", "holdback_pct = 0\n");
  }

  // Each test's sessions are its own: the counters live as long as the process.
  Json hint(std::string_view prompt, std::string agent_session, Json extra = Json::object()) const {
    extra["prompt"] = prompt;
    extra["agent_session_id"] =
        std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "/" + agent_session;
    return tools::handle_prompt_hint(conn, extra, std::nullopt);
  }
  std::vector<std::string> kinds() const {
    std::vector<std::string> out;
    auto lease = db().connection();
    auto statement = lease->prepare("SELECT kind, agent FROM activity_log ORDER BY id");
    while (statement.step()) out.push_back(statement.text(0) + "/" + statement.text(1));
    return out;
  }

  EnvOverride no_seed{"ZARN_AMBIENT_SEED", "0"};
  EnvOverride no_decay_override{"ZARN_AMBIENT_DECAY", std::nullopt};
};

TEST_F(PromptHintTest, ShortPromptsGetNothingAndLeaveNoRow) {
  const Json out = hint("run the tests", "a");
  EXPECT_EQ(out["hint"], nullptr);
  EXPECT_THAT(out["reason"].get<std::string>(), HasSubstr("no confident match"));
  EXPECT_TRUE(kinds().empty());
}

TEST_F(PromptHintTest, NoMatchGetsTheHintUntilTheSessionDecays) {
  EnvOverride decay("ZARN_AMBIENT_DECAY", "2");
  EXPECT_EQ(hint(kNoMatchPrompt, "a"), Json({{"hint", kNoMatchHint}, {"reason", nullptr}}));
  EXPECT_EQ(hint(kNoMatchPrompt, "a", {{"origin", "manual-cli"}})["hint"], kNoMatchHint);
  const Json decayed = hint(kNoMatchPrompt, "a");
  EXPECT_EQ(decayed["hint"], nullptr);
  EXPECT_THAT(decayed["reason"].get<std::string>(), HasSubstr("already oriented 2 time(s) (limit 2)"));
  EXPECT_EQ(hint(kNoMatchPrompt, "b")["hint"], kNoMatchHint);
  EXPECT_EQ(kinds(), (std::vector<std::string>{"hint/claude-code", "hint/manual-cli", "decay/claude-code",
                                               "hint/claude-code"}));
}

TEST_F(PromptHintTest, LateAnswersAreCountedAndThenLongPromptsAreRefused) {
  const Json budget = {{"client_budget_ms", 50}};
  for (int i = 0; i < 2; ++i) {
    const Json late = hint(kNoMatchPrompt, "a", budget);
    EXPECT_EQ(late["hint"], kNoMatchHint);
    EXPECT_THAT(late["late"].get<std::string>(),
                ::testing::MatchesRegex("late: [0-9]+ ms > hook budget 50 ms less a 100 ms margin"));
  }
  std::string long_prompt(kNoMatchPrompt);
  while (text::split_whitespace(long_prompt).size() < 121) long_prompt += " tickets";
  const Json refused = hint(long_prompt, "a");
  EXPECT_EQ(refused["hint"], nullptr);
  EXPECT_EQ(refused["late"], "skipped: 2 late orientations in this session");
  // An on-time answer clears the late count.
  EXPECT_EQ(hint(kNoMatchPrompt, "a")["late"], nullptr);
  EXPECT_EQ(hint(long_prompt, "a")["hint"], kNoMatchHint);
  EXPECT_EQ(kinds(), (std::vector<std::string>{"late/claude-code", "late/claude-code", "late/claude-code",
                                               "hint/claude-code", "hint/claude-code"}));
}

TEST_F(PromptHintTest, HoldbackIsCappedAtHalfAndStableForAPromptAndSession) {
  repo.write(".zarn/zarn.toml", "holdback_pct = 100\n");
  int held = 0;
  for (int i = 0; i < 40; ++i) {
    const std::string session = "s" + std::to_string(i);
    const bool first = is_held_out(kNoMatchPrompt, session, kMaxHoldbackPct);
    EXPECT_EQ(first, is_held_out(kNoMatchPrompt, session, kMaxHoldbackPct));
    const Json out = tools::handle_prompt_hint(conn, {{"prompt", kNoMatchPrompt}}, session);
    EXPECT_EQ(out["hint"] == nullptr, first);
    if (first) {
      EXPECT_THAT(out["reason"].get<std::string>(), HasSubstr("in the 50% measurement control group"));
    }
    held += first;
  }
  EXPECT_GT(held, 5);
  EXPECT_LT(held, 35);
  EXPECT_FALSE(is_held_out(kNoMatchPrompt, "s1", 0));
}

TEST_F(PromptHintTest, NamedSymbolsBringTheirDefinitionsAndCallers) {
  const Json out = hint("why does parseConfig fail when the file is gone", "a");
  ASSERT_TRUE(out["hint"].is_string()) << out;
  EXPECT_THAT(out["hint"].get<std::string>(), HasSubstr("`parseConfig` in this repo:\n  src/loader.ts:1-2"));
  EXPECT_EQ(kinds(), std::vector<std::string>{"seed/claude-code"});
}

TEST_F(PromptHintTest, DebugReturnsTheExpansionReportAndLeavesNoRow) {
  const Json out = hint(kNoMatchPrompt, "a", {{"debug", true}});
  EXPECT_TRUE(out.contains("stems_raw")) << out;
  EXPECT_TRUE(kinds().empty());
}

TEST(HintPolicyTest, DecayLimitFromTheEnvironment) {
  zarn::testing::TempDir dir;
  const std::pair<const char*, uint8_t> cases[] = {{"0", 0},  {"7", 7},  {"255", 255}, {"300", 3},
                                                   {"-1", 3}, {"+5", 3}, {" 5", 3},    {"", 3}};
  for (const auto& [value, limit] : cases) {
    EnvOverride decay("ZARN_AMBIENT_DECAY", value);
    EXPECT_EQ(load_hint_policy(dir.path()).decay_limit, limit) << value;
  }
  EXPECT_FALSE(exceeds_120_words(1, std::string(500, 'a') + std::string(200, ' ')));
}

}  // namespace
}  // namespace zarn::socket_server::testing
