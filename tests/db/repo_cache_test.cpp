#include "db/repo_cache.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "fixture.hpp"

namespace zarn::db::testing {
namespace {

class RepoCacheTest : public ::testing::Test {
protected:
  TempDir dir;
  std::unordered_map<std::string, RepoRegistration> registry() const {
    std::unordered_map<std::string, RepoRegistration> repos;
    for (auto alias : {"A", "B", "C", "D", "P", "Q"}) {
      repos[alias] = {(dir.path() / alias / ".zarn" / "index.db").string()};
    }
    return repos;
  }
};

TEST_F(RepoCacheTest, OpensOnceAndSharesTheHandle) {
  RepoCache cache(registry(), {}, 2);
  EXPECT_EQ(cache.get_or_open("nope"), nullptr);
  EXPECT_EQ(cache.lookup("nope"), std::nullopt);
  auto first = cache.get_or_open("A");
  EXPECT_EQ(cache.get_or_open("A"), first);
  EXPECT_EQ(cache.lookup("A")->db_path, (dir.path() / "A/.zarn/index.db").string());
  EXPECT_EQ(cache.list_aliases(), (std::vector<std::string>{"A", "B", "C", "D", "P", "Q"}));
  EXPECT_EQ(cache.registered_count(), 6u);
}

TEST_F(RepoCacheTest, EvictsTheLeastRecentlyUsed) {
  RepoCache cache(registry(), {}, 2);
  auto a = cache.get_or_open("A");
  cache.get_or_open("B");
  cache.get_or_open("C");
  EXPECT_EQ(cache.open_aliases(), (std::vector<std::string>{"C", "B"}));
  cache.get_or_open("B");
  cache.get_or_open("D");
  EXPECT_EQ(cache.open_aliases(), (std::vector<std::string>{"D", "B"}));
  // The evicted handle still serves whoever holds it.
  EXPECT_NO_THROW(a->connection()->execute("SELECT 1"));
  EXPECT_NE(cache.get_or_open("A"), a);
}

TEST_F(RepoCacheTest, PinnedReposStayAndZeroCapacityMeansOne) {
  RepoCache cache(registry(), {"P"}, 0);
  EXPECT_EQ(cache.capacity(), 1u);
  auto p = cache.get_or_open("P");
  auto q = cache.get_or_open("Q");
  ASSERT_NE(q, nullptr);
  EXPECT_EQ(cache.open_aliases(), std::vector<std::string>{"P"});
  EXPECT_NE(cache.get_or_open("Q"), q);
}

TEST_F(RepoCacheTest, AFailedOpenLeavesTheCacheAsItWas) {
  auto repos = registry();
  fs::create_directories(dir.path() / "bad");
  std::ofstream(dir.path() / "bad" / "index.db") << std::string(4096, 'x');
  repos["bad"] = {(dir.path() / "bad" / "index.db").string()};
  RepoCache cache(repos, {}, 2);
  cache.get_or_open("A");
  EXPECT_THROW(cache.get_or_open("bad"), Error);
  EXPECT_EQ(cache.open_aliases(), std::vector<std::string>{"A"});
}

}  // namespace
}  // namespace zarn::db::testing
