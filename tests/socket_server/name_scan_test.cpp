#include "socket_server/prompt/name_scan.hpp"

#include <gtest/gtest.h>

#include "served_repo_fixture.hpp"

namespace zarn::socket_server::testing {
namespace {

TEST(NameScanTest, StemsClusterWhenTheirNamesGatherInOneFile) {
  TempRepo repo;
  add_nodes(repo.db(), {make_node("1", "parseToken", "auth.go"), make_node("2", "TokenStore", "auth.go"),
                        make_node("3", "tokenize", "lex.go"), make_node("4", "renderPage", "page.go"),
                        make_node("5", "pageSize", "size.go"), make_node("6", "parseToken", "auth_test.go")});
  const StemNames names = scan_stem_names(repo.db(), {"token", "pages", "rende"});
  // "token" gathers twice in auth.go; "rende" has one name, "pages" none.
  EXPECT_EQ(names.clustered, std::vector<std::string>{"token"});
  EXPECT_EQ(names.file_counts, (std::map<std::string, int64_t>{{"auth.go", 2}}));
  // Four distinct names at most, in name order.
  EXPECT_EQ(names.suggestions, "TokenStore parseToken tokenize");
  EXPECT_EQ(scan_stem_names(repo.db(), {}).suggestions, std::nullopt);
}

}  // namespace
}  // namespace zarn::socket_server::testing
