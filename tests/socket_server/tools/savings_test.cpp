#include <gtest/gtest.h>

#include <fstream>

#include "base/json.hpp"
#include "db/fixture.hpp"
#include "socket_server/tools/savings/court.hpp"
#include "socket_server/tools/savings/session_outcome.hpp"
#include "socket_server/tools/served_workspace.hpp"
#include "socket_server/tools/tools.hpp"
#include "support/env_override.hpp"

namespace zarn::socket_server::tools::savings {
namespace {

using namespace std::chrono_literals;
using zarn::testing::EnvOverride;
using zarn::testing::TempDir;

int64_t now_s() {
  return time::unix_seconds(time::SystemClock::now());
}

void set_mtime(const fs::path& file, time::SystemTime at) {
  fs::last_write_time(file, std::chrono::file_clock::from_sys(at));
}

TEST(CourtSettle, ReadsAnUnsignedNumberElseTheDefault) {
  const std::pair<std::optional<std::string>, int64_t> cases[] = {
      {std::nullopt, 1800}, {"", 1800},  {"abc", 1800},
      {"-5", 1800},         {"+", 1800}, {" 60", 1800},
      {"+60", 60},          {"0", 0},    {"99999999999999999999", 1800}};
  for (const auto& [text, seconds] : cases) {
    EXPECT_EQ(settle_from_text(text).count(), seconds) << text.value_or("(unset)");
  }
}

TEST(SessionAverages, RoundDownOverSettledSessionsOnly) {
  EXPECT_EQ(session_averages({}), Json::parse(R"({"sessions":0})"));
  const std::vector<SessionOutcome> outcomes{{.turns = 3, .output_tokens = 10, .settled = true},
                                             {.turns = 4, .output_tokens = 11, .settled = true},
                                             {.turns = 100, .output_tokens = 1000, .settled = false}};
  EXPECT_EQ(session_averages(outcomes), Json::parse(R"({"sessions":3,"settled":2,"in_progress":1,
      "avg_turns":3,"avg_output_tokens":10,"avg_cache_read":0,"avg_cache_write":0})"));
  EXPECT_EQ(session_averages({{.turns = 5}}), Json::parse(R"({"sessions":1,"settled":0,"in_progress":1})"));
}

class SessionReaders : public ::testing::Test {
protected:
  TempDir home;
  fs::path root = "/work/proj";
  SessionStores stores{.workspace_root = root,
                       .transcript_dir = home.path() / "transcripts",
                       .codex_dir = home.path() / "codex",
                       .opencode_db = home.path() / "opencode.db",
                       .kilo_dir = home.path() / "kilo",
                       .now = time::SystemClock::now(),
                       .settle = kDefaultSettle};
};

TEST_F(SessionReaders, TranscriptMergesStreamedChunksOfOneMessage) {
  const fs::path file = home.write(
      "transcripts/s1.jsonl", R"({"type":"user","message":{"usage":{"output_tokens":999}}})"
                              "\r\n"
                              R"({"type":"assistant","message":{"id":"m1","usage":{"output_tokens":10}}})"
                              "\n"
                              R"({"type":"assistant","message":{"id":"m1","usage":{"output_tokens":30,)"
                              R"("cache_read_input_tokens":7}}})"
                              "\n"
                              "{\"type\":\"assistant\", not json\n"
                              R"({"type":"assistant","message":{"usage":{"output_tokens":5}}})");
  set_mtime(file, stores.now - 31min);
  EXPECT_EQ(read_session_outcome(stores, "s1", true),
            (SessionOutcome{.turns = 2, .output_tokens = 35, .cache_read = 7, .settled = true}));
  set_mtime(file, stores.now - 10s);
  EXPECT_FALSE(read_session_outcome(stores, "s1", true)->settled);
  set_mtime(file, stores.now + 1h);
  EXPECT_TRUE(read_session_outcome(stores, "s1", true)->settled);
}

TEST_F(SessionReaders, TranscriptWithoutAssistantTurnsEndsTheSearch) {
  home.write("transcripts/s1.jsonl", R"({"type":"user"})");
  home.write("kilo/session/p/s1.json", R"({"directory":"/work/proj"})");
  home.write("kilo/message/s1/m.json", R"({"role":"assistant"})");
  EXPECT_EQ(read_session_outcome(stores, "s1", true), std::nullopt);
  fs::remove(home.path() / "transcripts/s1.jsonl");
  EXPECT_EQ(read_session_outcome(stores, "s1", true), (SessionOutcome{.turns = 1, .settled = true}));
}

TEST_F(SessionReaders, CodexSessionMustBelongToTheWorkspace) {
  home.write("codex/2025", "a stray file does not end the search");
  const std::string meta = R"({"type":"session_meta","payload":{"cwd":"/work/proj/"}})";
  const std::string usage =
      R"({"type":"token_count","payload":{"info":{"total_token_usage":{"output_tokens":40,"cached_input_tokens":8}}}})";
  home.write("codex/2026/01/02/rollout-x-s1.jsonl", meta + "\n" + usage + "\n");
  EXPECT_EQ(read_session_outcome(stores, "s1", false),
            (SessionOutcome{.turns = 1, .output_tokens = 40, .cache_read = 8, .settled = true}));
  home.write("codex/2026/01/02/rollout-x-s2.jsonl",
             R"({"type":"session_meta","payload":{"cwd":"/work/other"}})"
             "\n" +
                 usage);
  EXPECT_EQ(read_session_outcome(stores, "s2", false), std::nullopt);
}

TEST_F(SessionReaders, OpencodeRowMatchesTheRootExactly) {
  {
    db::Connection db({.path = *stores.opencode_db});
    db.execute(
        "CREATE TABLE session (id TEXT, directory TEXT, tokens_output INTEGER, tokens_cache_read INTEGER, "
        "tokens_cache_write INTEGER);"
        "CREATE TABLE message (session_id TEXT, data TEXT);"
        "INSERT INTO session VALUES ('s1', '/work/proj', 50, 6, 7), ('s2', '\\work\\proj', 1, 1, 1);"
        "INSERT INTO message VALUES ('s1', '{\"role\":\"assistant\"}'), ('s1', '{\"role\":\"assistant\"}'),"
        " ('s1', '{\"role\":\"user\"}');");
  }
  EXPECT_EQ(
      read_session_outcome(stores, "s1", true),
      (SessionOutcome{.turns = 2, .output_tokens = 50, .cache_read = 6, .cache_write = 7, .settled = true}));
  EXPECT_EQ(read_session_outcome(stores, "s2", true), std::nullopt);
}

TEST_F(SessionReaders, KiloStorageSumsAssistantMessages) {
  home.write("kilo/session/a/s1.json", R"({"directory":"/work/other"})");
  home.write("kilo/session/b/s1.json", R"({"directory":"/work/proj"})");
  EXPECT_EQ(read_session_outcome(stores, "s1", true), std::nullopt) << "the first record that parses decides";
  fs::remove(home.path() / "kilo/session/a/s1.json");
  home.write("kilo/message/s1/1.json",
             R"({"role":"assistant","tokens":{"output":3,"cache":{"read":4,"write":5}}})");
  home.write("kilo/message/s1/2.json", R"({"role":"assistant","tokens":{"output":2}})");
  home.write("kilo/message/s1/3.json", R"({"role":"user","tokens":{"output":100}})");
  home.write("kilo/message/s1/4.json", "not json");
  EXPECT_EQ(
      read_session_outcome(stores, "s1", true),
      (SessionOutcome{.turns = 2, .output_tokens = 5, .cache_read = 4, .cache_write = 5, .settled = true}));
}

TEST_F(SessionReaders, SessionIdsThatLeaveTheirFolderAreNeverRead) {
  home.write("escaped.jsonl", R"({"type":"assistant","message":{"usage":{"output_tokens":1}}})");
  home.write("transcripts/..jsonl", R"({"type":"assistant","message":{"usage":{"output_tokens":1}}})");
  for (std::string_view id : {"../escaped", "", "..", "."}) {
    EXPECT_EQ(read_session_outcome(stores, id, true), std::nullopt) << id;
  }
}

TEST(TranscriptSlug, EveryOtherCharacterBecomesADash) {
  EXPECT_EQ(transcript_slug("/home/me/my_proj.v2"), "-home-me-my-proj-v2");
  EXPECT_EQ(transcript_slug("/tmp/äb"), "-tmp--b");
}

class Ledger : public ::testing::Test {
protected:
  EnvOverride settle{"ZARN_COURT_SETTLE_SECS", std::nullopt};
  socket_server::testing::SingleRepoWorkspace workspace;
  fs::path transcripts =
      fs::path(std::getenv("HOME")) / ".claude" / "projects" / transcript_slug(workspace.dir.path().string());

  Json ledger(const Json& params = Json::object()) {
    return handle_savings_ledger(workspace.state, params, std::nullopt);
  }
  void activity(std::string_view kind, std::string_view session, int64_t age_s = 0) {
    db::testing::exec(*workspace.db,
                      fmt::format("INSERT INTO activity_log (kind, session_id, agent, created_at) "
                                  "VALUES ('{}', '{}', 'claude', {})",
                                  kind, session, now_s() - age_s));
  }
  void transcript(std::string_view session, int turns, time::SystemTime modified) {
    std::string text;
    for (int i = 0; i < turns; ++i)
      text += R"({"type":"assistant","message":{"usage":{"output_tokens":2}}})"
              "\n";
    fs::create_directories(transcripts);
    std::ofstream(transcripts / (std::string(session) + ".jsonl")) << text;
    set_mtime(transcripts / (std::string(session) + ".jsonl"), modified);
  }
};

TEST_F(Ledger, EmptyIndexAnswersZeros) {
  const Json value = ledger();
  EXPECT_EQ(value["period_days"], 7);
  EXPECT_EQ(value["measured"]["calls"], 0);
  EXPECT_EQ(value["measured"]["avg_pct"], 0.0);
  EXPECT_TRUE(value["measured"]["avg_pct"].is_number_float());
  EXPECT_EQ(value["activity"]["prompts_analyzed"], 0);
  EXPECT_EQ(value["activity"]["late"], 0);
  EXPECT_EQ(value["court"]["served"], Json::parse(R"({"sessions":0})"));
  EXPECT_EQ(value["court"]["held"], Json::parse(R"({"sessions":0})"));
  EXPECT_EQ(value["court"]["settle_after_s"], 1800);
  EXPECT_TRUE(value["court"]["method"].get<std::string>().starts_with("within-user randomized holdback"));
}

TEST_F(Ledger, CourtSplitsSessionsByVerdict) {
  const time::SystemTime long_ago = time::SystemClock::now() - 2h;
  activity("holdback", "both");
  activity("hint", "both");
  activity("holdback", "held");
  activity("holdback", "busy");
  activity("seed", "old", 8 * 86400);
  activity("silence", "quiet");
  transcript("both", 3, long_ago);
  transcript("held", 4, long_ago);
  transcript("busy", 9, time::SystemClock::now());
  transcript("old", 1, long_ago);
  transcript("quiet", 1, long_ago);
  const Json court = ledger()["court"];
  EXPECT_EQ(court["served"], Json::parse(R"({"sessions":1,"settled":1,"in_progress":0,"avg_turns":3,
      "avg_output_tokens":6,"avg_cache_read":0,"avg_cache_write":0})"));
  EXPECT_EQ(court["held"]["sessions"], 2);
  EXPECT_EQ(court["held"]["in_progress"], 1);
  EXPECT_EQ(court["held"]["avg_turns"], 4);
  EXPECT_EQ(ledger(Json{{"days", 30}})["court"]["served"]["sessions"], 2);
}

TEST_F(Ledger, TokenSavingsSinceAnInstantIgnoresDays) {
  for (int64_t age : {10, 100, 1000}) {
    db::testing::exec(
        *workspace.db,
        fmt::format("INSERT INTO token_savings_log (tool_name, tokens_budget, tokens_used, "
                    "tokens_saved, saving_pct, created_at) VALUES ('run_pipeline', 100, 40, 60, "
                    "60.0, {})",
                    now_s() - age));
  }
  const Json since = handle_get_token_savings(
      workspace.state, Json{{"days", 0}, {"since_ts", now_s() - 500}, {"period_label", "week"}},
      std::nullopt);
  EXPECT_EQ(since["total_calls"], 2);
  EXPECT_EQ(since["total_saved"], 120);
  EXPECT_EQ(since["period_label"], "week");
  EXPECT_EQ(since["breakdown"][0]["tool"], "run_pipeline");
  const Json fraction = handle_get_token_savings(workspace.state, Json{{"days", 1.5}}, std::nullopt);
  EXPECT_EQ(fraction["period_days"], 30);
  EXPECT_EQ(fraction["total_calls"], 3);
  EXPECT_TRUE(fraction["period_label"].is_null());
}

}  // namespace
}  // namespace zarn::socket_server::tools::savings
