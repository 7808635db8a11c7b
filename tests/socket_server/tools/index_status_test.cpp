#include <fmt/core.h>
#include <gtest/gtest.h>

#include <fstream>
#include <limits>

#include "base/json.hpp"
#include "base/time.hpp"
#include "config/llm_reason.hpp"
#include "db/fixture.hpp"
#include "socket_server/bookkeeping/activity.hpp"
#include "socket_server/tools/served_workspace.hpp"
#include "socket_server/tools/status/sections.hpp"
#include "socket_server/tools/tools.hpp"
#include "utils/paths.hpp"

namespace zarn::socket_server::tools {
namespace {

using namespace std::chrono_literals;

class IndexStatus : public ::testing::Test {
protected:
  socket_server::testing::SingleRepoWorkspace workspace;
  Json status() { return handle_index_status(workspace.state, Json(), std::nullopt); }
  void add_node() { db::testing::add_nodes(*workspace.db, {db::testing::make_node("n1", "f", "src/a.rs")}); }
  void write_zarn_file(std::string_view name) {
    workspace.dir.write(std::string(".zarn/") + std::string(name), "{}");
  }
  void TearDown() override { clear_session_activity(); }
};

TEST_F(IndexStatus, StatusFollowsMarkerManifestAndNodes) {
  Json value = status();
  EXPECT_EQ(value["status"], "indexing");
  EXPECT_EQ(value["state"], "indexing");
  EXPECT_EQ(value["repos"][0]["is_indexing"], true) << "the start-up index is still running";
  EXPECT_EQ(value["compression"], "rule");
  EXPECT_EQ(value["llm_inactive_reason"],
            "the model is still loading — this daemon is finishing its startup");
  write_zarn_file("manifest.json");
  EXPECT_EQ(status()["status"], "empty");
  add_node();
  workspace.db->clear_stats_cache();
  value = status();
  EXPECT_EQ(value["status"], "indexing");
  EXPECT_EQ(value["state"], "indexing");
  EXPECT_EQ(value["total_nodes"], 1);
  write_zarn_file("healthy");
  value = status();
  EXPECT_EQ(value["status"], "healthy");
  EXPECT_EQ(value["state"], "ready");
  EXPECT_EQ(value["repos"][0]["is_indexing"], false);
  // Measured, not placeholders: the index file on disk and this process's resident memory.
  EXPECT_GE(value["db_size_bytes"].get<uint64_t>(),
            fs::file_size(workspace.dir.path() / ".zarn" / "index.db"));
  EXPECT_GT(value["db_size_bytes"].get<uint64_t>(), 0u);
  EXPECT_GT(value["memory_rss_bytes"].get<uint64_t>(), 1'000'000u);
  EXPECT_TRUE(value["llm_inactive_reason"].is_null());
  EXPECT_EQ(value["repos"][0]["alias"], "primary");
  EXPECT_EQ(value["repos"][0]["loaded"], true);
  EXPECT_EQ(value["served_aliases"], Json::array({"primary"}));
  EXPECT_EQ(value["socket_path"], utils::daemon_pipe_name(workspace.dir.path()).string());
  EXPECT_TRUE(value["repo_cache"].is_null());

  // What start-up recorded about the model is told as it stands, until the worker runs.
  config::set_llm_unavailable_reason("disabled in config when this daemon started");
  EXPECT_EQ(status()["llm_inactive_reason"], "disabled in config when this daemon started");
  config::clear_llm_unavailable_reason();
  EXPECT_TRUE(status()["llm_inactive_reason"].is_null());
}

TEST_F(IndexStatus, LspResolutionsOutsideTheKnownThreeCountAsUnknown) {
  int n = 0;
  for (std::string_view resolution :
       {"call_hierarchy", "references", "references", "definition_fallback", "guess"}) {
    db::testing::exec(*workspace.db,
                      fmt::format("INSERT INTO lsp_edges (source_fqn, target_fqn, resolved_at, "
                                  "resolution) VALUES ('a::f{1}', 'b', 0, '{0}')",
                                  resolution, ++n));
  }
  const Json value = status();
  EXPECT_EQ(value["lsp_edges"], 5);
  EXPECT_EQ(value["lsp_resolution"],
            Json::parse(R"({"call_hierarchy":1,"references":2,"definition_fallback":1,"unknown":1})"));
}

TEST_F(IndexStatus, CapsuleCountFallsBackToFeedbackOfTheLastDay) {
  const int64_t now = time::unix_seconds(time::SystemClock::now());
  db::testing::exec(
      *workspace.db,
      fmt::format("INSERT INTO capsule_feedback (query_hash, intent, token_budget, tokens_used, "
                  "pivot_count, supporting_count, created_at) VALUES ('q', 'read', 1, 1, 1, 1, {})",
                  now - 60));
  Json value = status();
  EXPECT_EQ(value["capsule_count"], 1);
  EXPECT_EQ(value["capsule_tokens_saved"], 0);
}

TEST(StatusSessions, MostRecentFirstAtMost32AndIdleOnesDropped) {
  clear_session_activity();
  const auto now = std::chrono::steady_clock::now() + 5h;
  for (int i = 39; i >= 0; --i) {
    note_session_activity(fmt::format("{:02}abcdefgh", i), "get_skeleton", now - std::chrono::seconds(i));
  }
  const Json sessions = status::active_sessions(now);
  ASSERT_EQ(sessions.size(), 32u);
  EXPECT_EQ(sessions[0]["session"], "00abcdef");
  EXPECT_EQ(sessions[31]["session"], "31abcdef");
  EXPECT_EQ(sessions[0]["idle_s"], 0);
  EXPECT_EQ(sessions[31]["idle_s"], 31);
  EXPECT_EQ(sessions[0]["skeleton_calls"], 1);
  clear_session_activity();
  note_session_activity("stale-one", "run_pipeline", now - 14'400s);
  note_session_activity("kept-one", "run_pipeline", now - 14'399s);
  const Json two = status::active_sessions(now);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_EQ(two[0]["session"], "kept-one");
  clear_session_activity();
}

TEST(StatusDaemons, OtherRootsOfTheRegistryOnly) {
  const fs::path root = "/work/proj";
  const fs::path registry = utils::home_dir().value() / ".zarn" / "daemons.json";
  fs::create_directories(registry.parent_path());
  std::ofstream(registry) << R"({"/work/proj": "/tmp/a.sock", "/work/PROJ": "/tmp/b.sock"})";
  EXPECT_EQ(status::other_daemons(root), Json::parse(R"([{"root":"/work/PROJ","socket":"/tmp/b.sock"}])"));
  std::ofstream(registry) << "[1, 2]";
  EXPECT_EQ(status::other_daemons(root), Json::array());
  fs::remove(registry);
}

TEST(StatusTimes, LastIndexedAtAsRfc3339WithNumericOffset) {
  EXPECT_EQ(status::last_indexed_text(0), "");
  EXPECT_EQ(status::last_indexed_text(-5), "");
  EXPECT_EQ(status::last_indexed_text(1'700'000'000), "2023-11-14T22:13:20+00:00");
  EXPECT_EQ(status::last_indexed_text(std::numeric_limits<int64_t>::max()), "");
}

}  // namespace
}  // namespace zarn::socket_server::tools
