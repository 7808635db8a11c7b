// The connection pool and transactions: joining the caller's transaction, savepoints, waiting in turn.

#include <gtest/gtest.h>

#include <thread>

#include "db/graph_db/bookkeeping.hpp"
#include "db/graph_db/edges.hpp"
#include "db/graph_db/stats.hpp"
#include "fixture.hpp"

namespace zarn::db::testing {
namespace {

TEST_F(IndexTest, WritersJoinTheCallersTransaction) {
  {
    Transaction tx(db.pool());
    add_nodes(db, {make_node("a", "alpha", "a.rs"), make_node("b", "beta", "b.rs")});
    insert_edges(db, {make_edge("a", "b")});
    // Reads on this thread see the open transaction's rows, on the same connection.
    EXPECT_EQ(count(db, "SELECT COUNT(*) FROM edges"), 1);
  }  // no commit: all of it rolls back
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM nodes"), 0);
  {
    Transaction tx(db.pool());
    add_nodes(db, {make_node("a", "alpha", "a.rs")});
    tx.commit();
  }
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM nodes"), 1);
}

TEST_F(IndexTest, AFailedJoinedWriterUndoesOnlyItsOwnPart) {
  Transaction outer(db.pool());
  upsert_file_cache(db, "a.rs", "h", 0);
  try {
    Transaction inner(db.pool());
    EXPECT_TRUE(inner.joined());
    upsert_file_cache(db, "b.rs", "h", 0);
    inner->execute("INSERT INTO nodes (id) VALUES ('broken')");  // violates NOT NULL
    inner.commit();
  } catch (const DbError&) {
  }
  outer.commit();
  EXPECT_EQ(get_file_hash(db, "a.rs"), "h");
  EXPECT_EQ(get_file_hash(db, "b.rs"), std::nullopt);
}

TEST_F(IndexTest, StatisticsAreClearedOnlyOnceTheCallersTransactionCommits) {
  EXPECT_EQ(read_stats(db).file_count, 0);
  Transaction tx(db.pool());
  upsert_file_cache(db, "a.rs", "h", 0);
  EXPECT_TRUE(db.cached_stats(kStatsFreshness).has_value());
  tx.commit();
  EXPECT_FALSE(db.cached_stats(kStatsFreshness).has_value());
  EXPECT_EQ(read_stats(db).file_count, 1);
}

TEST(Pool, WaitersTimeOutWhenEveryConnectionStaysBusy) {
  TempDir dir;
  Pool pool(PoolOptions{.connection = {.path = dir.path() / "p.db"},
                        .max_connections = 1,
                        .acquire_timeout = std::chrono::milliseconds(50)});
  auto held = pool.acquire();
  std::string error;
  std::thread other([&] {
    try {
      pool.acquire();
    } catch (const Error& e) {
      error = e.what();
    }
  });
  other.join();
  EXPECT_NE(error.find("timed out"), std::string::npos) << error;
  // The holder's own thread gets its connection again instead of waiting for itself.
  EXPECT_EQ(&*pool.acquire(), &*held);
}

TEST(Pool, ServesManyThreadsWithFewConnections) {
  TempDir dir;
  GraphDb db = GraphDb::connect(dir.path() / "index.db");
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) upsert_file_cache(db, fmt::format("f{}_{}.rs", t, i), "h", 0);
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(get_stats(db).file_count, 160);
}

}  // namespace
}  // namespace zarn::db::testing
