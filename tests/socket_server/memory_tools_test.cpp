#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/error.hpp"
#include "base/json.hpp"
#include "served_repo_fixture.hpp"
#include "socket_server/tools/tools.hpp"
#include "support/zarn_run.hpp"

namespace zarn::socket_server::testing {
namespace {

using ::testing::HasSubstr;

class MemoryToolsTest : public ServedRepoTest {
protected:
  Json call(tools::Handler handler, const Json& params, std::optional<std::string> session = "s1") const {
    return handler(conn, params, session);
  }
  std::string error_of(tools::Handler handler, const Json& params, std::optional<std::string> session) const {
    try {
      handler(conn, params, session);
    } catch (const Error& e) {
      return e.what();
    }
    return "<no error>";
  }
  Json save(const Json& params, std::string session = "s1") const {
    return call(tools::handle_save_observation, params, session);
  }
};

TEST_F(MemoryToolsTest, SavingNeedsASessionThenContent) {
  EXPECT_EQ(error_of(tools::handle_save_observation, {{"content", 3}}, std::nullopt),
            "session_id required for save_observation");
  EXPECT_EQ(error_of(tools::handle_save_observation, {{"content", 3}}, "s1"), "content required");
  EXPECT_EQ(error_of(tools::handle_get_session_context, Json::object(), std::nullopt),
            "session_id required for get_session_context");
}

TEST_F(MemoryToolsTest, SavesIntoASessionWithoutARowAndLinksTheSymbolsThatExist) {
  add_nodes(db(), {make_node("n1", "helper", "lib.py"), make_node("n2", "main", "app.py")});
  const Json reply =
      save({{"content", "helper must stay pure"}, {"linked_symbols", {"lib.py::helper", 7, "ghost"}}});
  EXPECT_EQ(reply["linked_symbols"], 1);
  EXPECT_EQ(reply["type"], "insight");
  EXPECT_EQ(reply["message"], "Observation saved successfully");
  EXPECT_EQ(count(db(), "SELECT observation_count FROM sessions WHERE id = 's1'"), 1);
  EXPECT_EQ(
      count(db(), "SELECT COUNT(*) FROM observation_node_links WHERE node_id = 'n1' AND repo_alias = 'repo'"),
      1);
}

TEST_F(MemoryToolsTest, SessionContextListsNewestFirstFilteredByType) {
  save({{"content", "first insight"}});
  save({{"content", "a decision"}, {"type", "decision"}});
  save({{"content", "elsewhere"}}, "s2");
  exec(db(), "UPDATE observations SET created_at = id");

  const Json own = call(tools::handle_get_session_context, Json::object());
  EXPECT_EQ(own["count"], 2);
  EXPECT_EQ(own["observations"][0]["content"], "a decision");
  EXPECT_FALSE(own["observations"][0].contains("current_session"));

  const Json all = call(tools::handle_get_session_context, {{"include_previous", true}, {"max_results", 2}});
  ASSERT_EQ(all["count"], 2);
  EXPECT_EQ(all["observations"][0]["session_id"], "s2");
  EXPECT_EQ(all["observations"][0]["current_session"], false);
  EXPECT_EQ(all["observations"][1]["current_session"], true);

  const Json decisions =
      call(tools::handle_get_session_context, {{"types", {"decision", 4}}, {"max_results", -3}});
  ASSERT_EQ(decisions["count"], 1);
  EXPECT_EQ(decisions["observations"][0]["type"], "decision");
}

// The whole way round: a saved insight linked to a symbol goes stale once the symbol's file is re-indexed.
TEST_F(MemoryToolsTest, AnInsightGoesStaleWhenItsSymbolsFileIsIndexedAgain) {
  repo.write("lib.py", "def helper(x):\n    return x\n");
  auto index = [&](std::vector<std::string> args) {
    args.insert(args.begin(), "index");
    const zarn::testing::ZarnResult r = zarn::testing::zarn_run({.args = std::move(args), .cwd = repo.root});
    ASSERT_EQ(r.status, 0) << r.err;
  };
  index({});
  const Json saved =
      save({{"content", "helper returns its argument unchanged"}, {"linked_symbols", {"lib.py::helper"}}});
  ASSERT_EQ(saved["linked_symbols"], 1);
  auto hit = [&] {
    const Json hits = call(tools::handle_search_memory, {{"query", "helper argument"}});
    return hits.size() == 1 ? hits[0] : Json();
  };
  EXPECT_EQ(hit()["stale"], false);

  repo.write("lib.py", "def helper(x, y):\n    return x + y\n");
  index({"lib.py"});
  const Json after = hit();
  EXPECT_EQ(after["stale"], true);
  EXPECT_EQ(after["observation_id"], saved["id"]);
  EXPECT_EQ(call(tools::handle_search_memory, {{"query", "helper"}, {"include_stale", false}}),
            Json::array());
}

}  // namespace
}  // namespace zarn::socket_server::testing
