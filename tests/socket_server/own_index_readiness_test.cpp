// A server that builds its own index keeps no health marker: while that index runs an empty index is not
// ready, and once it has finished the index is ready even when it holds nothing.

#include <gtest/gtest.h>

#include <atomic>

#include "db/graph_db/graph_db.hpp"
#include "socket_server/repos.hpp"
#include "support/sandbox.hpp"

namespace zarn::socket_server {
namespace {

TEST(OwnIndexReadiness, FollowsTheRunningBuildInPlaceOfTheMarker) {
  testing::TempDir root;
  auto db = std::make_shared<const db::GraphDb>(db::GraphDb::open(root.path() / ".zarn" / "index.db"));
  auto running = std::make_shared<std::atomic<bool>>(true);
  ConnectionState state{.repos = {{"repo", root.path(), db}}, .own_index_running = running};

  EXPECT_FALSE(index_settled(state));
  EXPECT_TRUE(check_index_ready(state).has_value());
  running->store(false);
  EXPECT_TRUE(index_settled(state));
  EXPECT_FALSE(check_index_ready(state).has_value());

  // A daemon's state has no such flag: the marker alone counts.
  state.own_index_running = nullptr;
  EXPECT_FALSE(index_settled(state));
  root.write(".zarn/healthy", "");
  EXPECT_TRUE(index_settled(state));
}

}  // namespace
}  // namespace zarn::socket_server
