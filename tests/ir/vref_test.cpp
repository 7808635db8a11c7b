#include "ir/vref.hpp"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "db/graph_db/graph_db.hpp"
#include "support/sandbox.hpp"

namespace zarn::ir::vref {
namespace {

TEST(VrefCache, StoresReplacesAndComparesExactly) {
  VrefCache cache;
  EXPECT_EQ(cache.lookup("0123456789ab"), std::nullopt);
  EXPECT_FALSE(cache.store("0123456789ab", "function f", "", "session"));  // no table: kept in the map only
  cache.store("0123456789ab", "function f", R"({"a":1})", "session");
  cache.store("0123456789ab", "function g", "", "session");
  EXPECT_EQ(cache.lookup("0123456789ab"), "function g");
  EXPECT_EQ(cache.get_ir_json("0123456789ab"), "");
  EXPECT_EQ(cache.lookup("0123456789AB"), std::nullopt);
  EXPECT_EQ(cache.get_ir_json("0123456789AB"), std::nullopt);
}

TEST(VrefCache, KeepsABoundedNumberOfEntries) {
  VrefCache cache;
  constexpr size_t kStored = VrefCache::kShardCount * VrefCache::kEntriesPerShard * 2;
  for (size_t i = 0; i < kStored; ++i) cache.store(std::to_string(i), "code", "", "s");
  size_t kept = 0;
  for (size_t i = 0; i < kStored; ++i) kept += cache.lookup(std::to_string(i)).has_value();
  EXPECT_LE(kept, VrefCache::kShardCount * VrefCache::kEntriesPerShard);
  EXPECT_TRUE(cache.lookup(std::to_string(kStored - 1)).has_value());  // the newest stays
}

TEST(VrefCache, ConcurrentStoresAndReads) {
  VrefCache cache;
  std::vector<std::jthread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&cache, t] {
      for (int i = 0; i < 500; ++i) {
        const std::string hash = std::to_string(t) + ":" + std::to_string(i % 50);
        cache.store(hash, hash, "{}", "s");
        EXPECT_EQ(cache.lookup(hash), hash);
      }
    });
  }
}

// The table outlives any one cache: a fresh cache over the same index finds what another stored, and a
// lookup fills its map while reading the JSON form does not.
TEST(VrefCache, TheIndexTableBacksTheMap) {
  testing::TempDir dir;
  db::GraphDb index = db::GraphDb::open(dir.path() / ".zarn" / "index.db");
  index.connection()->execute("INSERT INTO sessions (id, started_at, last_active_at) VALUES ('s1', 1, 1)");
  VrefCache writer(&index);
  EXPECT_TRUE(writer.store("abc123def456", "fn f", "{\"v\":1}", "s1"));
  EXPECT_FALSE(writer.store("000000000000", "orphan", "", "no-such-session"));  // refused by the foreign key

  VrefCache reader(&index);
  EXPECT_EQ(reader.get_ir_json("abc123def456"), "{\"v\":1}");
  EXPECT_EQ(reader.lookup("abc123def456"), "fn f");
  EXPECT_EQ(reader.lookup("ABC123DEF456"), std::nullopt);
  EXPECT_EQ(reader.lookup("000000000000"), std::nullopt);
  EXPECT_EQ(writer.lookup("000000000000"), "orphan");

  index.connection()->execute("DELETE FROM vref_cache");
  EXPECT_EQ(reader.lookup("abc123def456"), "fn f");  // now in the reader's map
  EXPECT_EQ(VrefCache(&index).get_ir_json("abc123def456"), std::nullopt);
}

}  // namespace
}  // namespace zarn::ir::vref
