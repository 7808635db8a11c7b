// The connection pool and transactions: joining the caller's transaction, savepoints, waiting in turn.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "db/graph_db/bookkeeping.hpp"
#include "db/graph_db/edges.hpp"
#include "db/graph_db/stats.hpp"
#include "fixture.hpp"

namespace zarn::db::testing {
namespace {

using namespace std::chrono_literals;

// A clock that moves only when told to, for connections that age without waiting.
class ManualClock {
public:
  std::function<time::Instant()> function() const {
    return [ms = ms_] { return time::Instant{} + std::chrono::milliseconds(ms->load()); };
  }
  void advance(std::chrono::milliseconds by) { *ms_ += by.count(); }

private:
  std::shared_ptr<std::atomic<int64_t>> ms_ = std::make_shared<std::atomic<int64_t>>(0);
};

// A lease that a thread of its own holds until `release`.
class HeldElsewhere {
public:
  explicit HeldElsewhere(Pool& pool)
      : thread_([&pool, this] {
          Lease lease = pool.acquire();
          taken_.set_value();
          release_.get_future().wait();
        }) {
    taken_.get_future().wait();
  }
  ~HeldElsewhere() { release(); }
  void release() {
    if (!thread_.joinable()) return;
    release_.set_value();
    thread_.join();
  }

private:
  std::promise<void> taken_;
  std::promise<void> release_;
  std::thread thread_;
};

// Marks the calling thread's connection, so that a test can tell it from a fresh one.
void mark(Pool& pool) {
  pool.acquire()->execute("CREATE TEMP TABLE marked (x)");
}
bool marked(Pool& pool) {
  return pool.acquire()
             ->prepare("SELECT COUNT(*) FROM temp.sqlite_master WHERE name = 'marked'")
             .scalar_integer() == 1;
}

PoolOptions aging_options(const fs::path& path, const ManualClock& clock) {
  return {.connection = {.path = path},
          .max_connections = 1,
          .acquire_timeout = 100ms,
          .idle_timeout = 60s,
          .max_lifetime = 30min,
          .close_timeout = 2s,
          .clock = clock.function()};
}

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

// With one connection allowed, a miscount shows as an acquire that times out or a close that gives up.
TEST(Pool, ConnectionsAgeOutByThePoolsClockAndAreCountedOnce) {
  TempDir dir;
  ManualClock clock;
  Pool pool(aging_options(dir.path() / "p.db", clock));
  mark(pool);

  // Used within its idle time and lifetime, the same connection serves again.
  clock.advance(50s);
  EXPECT_TRUE(marked(pool));

  // Idle past its idle time: closed, and a fresh one opened in its place.
  clock.advance(61s);
  EXPECT_FALSE(marked(pool));
  EXPECT_EQ(pool.open_connections(), 1u);

  // Past its lifetime while leased: closed as it comes back.
  mark(pool);
  {
    HeldElsewhere held(pool);
    clock.advance(31min);
  }
  EXPECT_EQ(pool.open_connections(), 0u);
  EXPECT_FALSE(marked(pool));

  // Past its lifetime while idle, though used within its idle time.
  mark(pool);
  for (int i = 0; i < 36; ++i) {
    clock.advance(50s);
    pool.acquire();
  }
  EXPECT_FALSE(marked(pool));
  EXPECT_EQ(pool.open_connections(), 1u);
  EXPECT_TRUE(pool.close());
  EXPECT_EQ(pool.open_connections(), 0u);
}

TEST(Pool, AFailedOpenAndALeaseGivenBackAfterCloseLeaveTheCountRight) {
  TempDir dir;
  ManualClock clock;
  const fs::path folder = dir.path() / "index";
  fs::create_directories(folder);
  Pool pool(aging_options(folder / "p.db", clock));

  // The idle connection ages out, and the folder that a new one needs has gone.
  clock.advance(61s);
  fs::remove_all(folder);
  EXPECT_THROW(pool.acquire(), DbError);
  EXPECT_EQ(pool.open_connections(), 0u);
  fs::create_directories(folder);
  pool.acquire();
  EXPECT_EQ(pool.open_connections(), 1u);

  // A close waits for the leased connection and ends as soon as it comes back.
  HeldElsewhere held(pool);
  std::atomic<bool> all_closed = false;
  std::thread closer([&] { all_closed = pool.close(); });
  while (!pool.closed()) std::this_thread::yield();
  held.release();
  closer.join();
  EXPECT_TRUE(all_closed);
  EXPECT_EQ(pool.open_connections(), 0u);
  EXPECT_THROW(pool.acquire(), Error);
}

TEST(Pool, ACloseThatRunsOutOfTimeLeavesTheLateLeaseSomewhereToGoBack) {
  TempDir dir;
  ManualClock clock;
  PoolOptions options = aging_options(dir.path() / "p.db", clock);
  options.close_timeout = 20ms;
  auto pool = std::make_unique<Pool>(options);
  HeldElsewhere held(*pool);
  EXPECT_FALSE(pool->close());
  pool.reset();    // the destructor's close gives up too
  held.release();  // and the lease closes its connection into the pool's state it kept
}

// A pool that nobody asks after a burst still lets its idle connections go once they have idled long
// enough.
TEST(Pool, ReleasingIdleConnectionsClosesOnlyThoseThatIdledLongEnough) {
  TempDir dir;
  ManualClock clock;
  Pool pool(aging_options(dir.path() / "p.db", clock));
  mark(pool);
  clock.advance(59s);
  pool.release_idle();
  EXPECT_EQ(pool.open_connections(), 1u) << "not idle for long yet";
  EXPECT_TRUE(marked(pool)) << "the same connection, its cache given back";
  {
    HeldElsewhere held(pool);
    clock.advance(2min);
    pool.release_idle();
    EXPECT_EQ(pool.open_connections(), 1u) << "a leased connection stays open";
  }
  clock.advance(61s);
  pool.release_idle();
  EXPECT_EQ(pool.open_connections(), 0u);
  EXPECT_FALSE(marked(pool)) << "opened again on demand";
}

}  // namespace
}  // namespace zarn::db::testing
