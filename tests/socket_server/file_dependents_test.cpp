#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "base/json.hpp"
#include "db/graph_db/edges.hpp"
#include "db/graph_db/lineage.hpp"
#include "served_repo_fixture.hpp"
#include "socket_server/tools/tools.hpp"
#include "support/env_override.hpp"

namespace zarn::socket_server::testing {
namespace {

using zarn::testing::EnvOverride;

class FileDependentsTest : public ServedRepoTest {
protected:
  FileDependentsTest() {
    add_nodes(db(), {make_node("t", "target", "src/t.go", 1), make_node("c", "caller", "src/c.go", 1),
                     make_node("u", "used", "src/u.go", 1), make_node("b", "both", "src/b.go", 1)});
  }

  Json dependents(const std::string& file) const {
    return tools::handle_file_dependents(conn, {{"file_path", file}}, std::nullopt);
  }
};

TEST_F(FileDependentsTest, LinesAndSnippetsComeFromTheFileThatUsesThisOne) {
  repo.write("src/c.go", "package c\n\n   return target()   \n");
  repo.write("src/u.go", "package u\nfunc used() {}\nline three\n");
  repo.write("src/b.go", "one\ntwo\n");
  db::insert_edges(db(), {make_edge("c", "t", "CALLS", 3), make_edge("c", "t", "IMPORTS", 1),
                          make_edge("t", "u", "CALLS", 3),  // a line of t.go: no line for u.go
                          make_edge("b", "t", "CALLS", 12), make_edge("t", "b", "CALLS", 2)});
  const Json out = dependents("src/t.go");
  const Json expected = Json::parse(R"json([
    {"file": "src/b.go", "line": 12, "snippet": null},
    {"file": "src/c.go", "line": 3, "snippet": "return target()"
},
    {"file": "src/u.go", "line": null, "snippet": null}])json");
  EXPECT_EQ(out["dependents"], expected);
  EXPECT_EQ(out["tests"], Json::array());
}

TEST_F(FileDependentsTest, TestFilesApartAtMostFiveAndLongSnippetsCut) {
  std::vector<db::Node> test_nodes;
  std::vector<db::Edge> edges;
  for (int i = 0; i < 7; ++i) {
    const std::string id = "test" + std::to_string(i);
    test_nodes.push_back(make_node(id, "t" + std::to_string(i), "tests/t" + std::to_string(i) + "_test.go"));
    edges.push_back(make_edge(id, "t", "CALLS", 1));
  }
  add_nodes(db(), test_nodes);
  edges.push_back(make_edge("c", "t", "CALLS", 1));
  db::insert_edges(db(), edges);
  // Byte 90 falls inside the first "é".
  repo.write("src/c.go", std::string(89, 'x') + "éé" + std::string(100, 'y') + "\n");
  const Json out = dependents("src/t.go");
  EXPECT_EQ(out["tests"].size(), 5u);
  ASSERT_EQ(out["dependents"].size(), 1u);
  EXPECT_EQ(out["dependents"][0]["snippet"], std::string(89, 'x') + "…");
}

// A pipe or a device under an indexed name would hang the reply or fill the memory: no snippet, no read.
TEST_F(FileDependentsTest, OnlyRegularFilesAreReadForSnippets) {
  db::insert_edges(db(), {make_edge("c", "t", "CALLS", 1), make_edge("u", "t", "CALLS", 1)});
  std::filesystem::create_directories(repo.root / "src");
  ASSERT_EQ(mkfifo((repo.root / "src/c.go").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", repo.root / "src/u.go");
  const Json out = dependents("src/t.go")["dependents"];
  ASSERT_EQ(out.size(), 2u);
  for (const Json& entry : out) {
    EXPECT_EQ(entry["line"], 1) << entry.dump();
    EXPECT_TRUE(entry["snippet"].is_null()) << entry.dump();
  }
}

TEST_F(FileDependentsTest, TheCoChangePartnerComesFourthOnlyWhenAskedFor) {
  db::insert_edges(db(), {make_edge("c", "t"), make_edge("u", "t")});
  db::upsert_co_change_edge(db(), {{"src/t.go", "src/c.go", 0.9, 5},
                                   {"src/t.go", "tests/x_test.go", 0.8, 4},
                                   {"src/t.go", "src/p.go", 0.1, 2}});
  EXPECT_EQ(dependents("src/t.go")["dependents"].size(), 2u);
  EnvOverride on("ZARN_EDIT_HINT_COCHANGE", "1");
  const Json out = dependents("src/t.go")["dependents"];
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[2], Json::parse(R"({"file": "src/p.go", "line": null, "snippet": null,
                                    "why": "changes with this file"})"));
  EXPECT_EQ(tools::handle_file_dependents(conn, {{"file_path", ""}}, std::nullopt),
            Json::parse(R"({"dependents": [], "tests": []})"));
}

}  // namespace
}  // namespace zarn::socket_server::testing
