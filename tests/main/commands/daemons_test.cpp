#include "main/commands/daemons.hpp"

#include <gtest/gtest.h>

#include "main/commands/fake_daemon.hpp"
#include "support/sandbox.hpp"

namespace zarn::main::commands {
namespace {

using testing::FakeDaemon;

TEST(ParseVersionParts, TakesThreeNumbersBeforeAnyDash) {
  using Parts = std::optional<std::array<uint64_t, 3>>;
  const std::vector<std::pair<std::string_view, Parts>> cases = {
      {"3.2.0", Parts{{3, 2, 0}}},
      {"3.10.1-beta.2", Parts{{3, 10, 1}}},
      {"+1.+2.3", Parts{{1, 2, 3}}},
      {"3.2.0.7", Parts{{3, 2, 0}}},
      {"3.2", std::nullopt},
      {"dev", std::nullopt},
      {"3.x.0", std::nullopt},
      {"3..0", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(parse_version_parts(text), expected) << text;
}

std::string status_reply(std::string_view version, int64_t uptime, int64_t nodes) {
  return json::compact(Json{{"type", "response"},
                            {"result",
                             {{"daemon_version", version},
                              {"status", "ready"},
                              {"total_nodes", nodes},
                              {"daemon_uptime_s", uptime},
                              {"other", 1}}}});
}

// Three answering daemons, one that refuses index_status, one dead socket and a member that is no text.
TEST(Daemons, ProbesEveryMemberAndListsTheLiveOnesFirst) {
  zarn::testing::TempDir dir;
  const fs::path sockets = dir.path() / "sockets";
  FakeDaemon old_build(sockets / "a.sock", status_reply("3.1.9", 7260, 1200));
  FakeDaemon fresh(sockets / "b.sock", status_reply("3.10.0", 59, 5));
  FakeDaemon dev(sockets / "c.sock", status_reply("dev", 3600, 7));
  FakeDaemon refusing(sockets / "d.sock", R"({"type":"error","message":"busy"})");
  const Json registry{{"/w/zeta", old_build.socket().string()},      {"/w/beta", fresh.socket().string()},
                      {"/w/gamma", dev.socket().string()},           {"/w/alpha", refusing.socket().string()},
                      {"/w/dead", (sockets / "gone.sock").string()}, {"/w/broken", 42}};

  const std::vector<Json> rows = probe_daemons(registry);

  EXPECT_EQ(daemons_table(rows),
            "zarn daemons — 4 live workspace(s)\n"
            "  ● /w/alpha  (alive; stats unavailable — the daemon did not answer index_status)\n"
            "  ● /w/beta  (v3.10.0, 5 nodes, up 0m)\n"
            "  ● /w/gamma  (vdev, 7 nodes, up 1h00m)\n"
            "  ● /w/zeta  (v3.1.9, 1200 nodes, up 2h01m)  ← serving an OLD build; this engine is v3.2.0 "
            "(restart: cd /w/zeta && zarn daemon-cmd restart)\n"
            "  ○ /w/dead  (stale entry — not counted, cleaned on next start)\n");
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[3], (Json{{"workspace", "/w/zeta"},
                           {"socket", old_build.socket().string()},
                           {"alive", true},
                           {"stats_available", true},
                           {"version", "3.1.9"},
                           {"status", "ready"},
                           {"nodes", 1200},
                           {"uptime_s", 7260}}));
  EXPECT_EQ(rows[4], (Json{{"workspace", "/w/dead"},
                           {"socket", (sockets / "gone.sock").string()},
                           {"alive", false},
                           {"stats_available", false}}));
}

TEST(Daemons, AnEmptyOrUnreadableRegistryListsNothing) {
  for (const Json& registry : {Json::object(), Json(), Json::array()}) {
    const std::vector<Json> rows = probe_daemons(registry);
    EXPECT_EQ(daemons_table(rows),
              "zarn daemons — 0 live workspace(s)\n"
              "  (registry empty — no daemon has ever registered on this machine)\n");
    EXPECT_EQ(daemons_json(rows), "{\n  \"daemons\": [],\n  \"live\": 0\n}\n");
  }
}

// A slow daemon holds its row back; asked one after another, slow daemons would add up.
TEST(Daemons, AsksTheMembersAtOnce) {
  zarn::testing::TempDir dir;
  Json registry = Json::object();
  std::vector<std::unique_ptr<FakeDaemon>> fakes;
  for (int i = 0; i < 12; ++i) {
    fakes.push_back(std::make_unique<FakeDaemon>(dir.path() / "s" / fmt::format("{}.sock", i),
                                                 R"({"type":"error","message":"busy"})",
                                                 std::chrono::milliseconds(400)));
    registry[fmt::format("/w/{}", i)] = fakes.back()->socket().string();
  }
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(probe_daemons(registry).size(), 12u);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2400));
}

}  // namespace
}  // namespace zarn::main::commands
