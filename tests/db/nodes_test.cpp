#include "db/graph_db/nodes.hpp"

#include <gtest/gtest.h>

#include "fixture.hpp"

namespace zarn::db::testing {
namespace {

std::vector<std::string> ids(const std::vector<Node>& nodes) {
  std::vector<std::string> out;
  for (const Node& node : nodes) out.push_back(node.id);
  return out;
}

TEST(SplitFqn, ReadsTheFileAndTheLastName) {
  using Parts = std::optional<std::pair<std::string, std::string>>;
  const std::pair<std::string, Parts> cases[] = {
      {"src/a.rs::Outer::inner", std::pair{"src/a.rs", "inner"}},
      {"app.py::Cls.method", std::pair{"app.py", "method"}},
      {"src/a.ts::handle(req: Request)", std::pair{"src/a.ts", "handle"}},
      {"m.ts::value : number", std::pair{"m.ts", "value"}},
      {"noSeparator", std::nullopt},
      {"::name", std::nullopt},
      {"file.rs::", std::nullopt},
      {"file.rs:: (x)", std::nullopt},
  };
  for (const auto& [fqn, expected] : cases) EXPECT_EQ(split_fqn(fqn), expected) << fqn;
}

TEST(NormalizePath, TurnsBackslashesAndDropsLeadingDotSlashes) {
  EXPECT_EQ(normalize_path(".\\src\\main.rs"), "src/main.rs");
  EXPECT_EQ(normalize_path("././lib/x.py"), "lib/x.py");
  EXPECT_EQ(normalize_path("../x"), "../x");
  EXPECT_EQ(normalize_path("./"), "");
}

TEST_F(IndexTest, ReadsNodesBackFieldForField) {
  Node full = make_node("f", "full", "src/lib.rs", 10, "method");
  full.signature = "fn full()";
  full.return_type = "";
  full.docstring = "Docs";
  full.is_exported = full.is_async = full.is_test = true;
  full.raw_body = "fn full() {}";
  full.skeleton_standard = "s";
  full.skeleton_minimal = "m";
  full.end_line = 0xFFFFFFFF;
  Node bare = make_node("b", "bare", "src/lib.rs", 2);
  add_nodes(db, {full, bare});
  EXPECT_EQ(get_node_by_id(db, "f"), full);
  EXPECT_EQ(get_node_by_fqn(db, "src/lib.rs::bare"), bare);
  EXPECT_EQ(ids(get_nodes_by_file(db, "src\\lib.rs")), (std::vector<std::string>{"b", "f"}));
  EXPECT_EQ(get_node_by_id(db, "missing"), std::nullopt);
  auto light = find_name_matches(db, "FULL");
  ASSERT_EQ(light.size(), 1u);
  EXPECT_FALSE(light[0].signature || light[0].raw_body || light[0].is_test || light[0].is_async);
  EXPECT_TRUE(light[0].is_exported);
}

TEST_F(IndexTest, ResolvesFqnsExactlyOrByTheirOnlyShortName) {
  Node overload = make_node("y", "render", "src/b.ts", 9, "method");
  overload.fqn = "src/b.ts::Other::render";
  add_nodes(db, {make_node("r", "Render", "src/a.ts"), make_node("x", "render", "src/b.ts"), overload});
  EXPECT_EQ(resolve_fqn(db, "src/a.ts::Render")->id, "r");
  EXPECT_EQ(resolve_fqn(db, "src/a.ts::Widget.render(props)")->id, "r");
  EXPECT_EQ(resolve_fqn(db, "src/b.ts::Widget.render(props)"), std::nullopt);
  EXPECT_EQ(resolve_fqn(db, "render"), std::nullopt);
}

TEST_F(IndexTest, NameAndPathSearches) {
  Node exported = make_node("e", "getAx", "src/Auth/login.rs");
  exported.is_exported = true;
  Node test = make_node("t", "get_x_test", "src/auth/login_test.rs");
  test.is_test = true;
  add_nodes(db, {make_node("l", "get_xy", "src/auth/login.rs"), exported, test,
                 make_node("c", "Config", "src/auth/config.rs", 3, "property")});
  // Case aside, a name must hold the text as written: '_' and '%' are no wildcards.
  EXPECT_EQ(ids(search_nodes_by_name_like(db, "GET_x", 10)), (std::vector<std::string>{"l", "t"}));
  EXPECT_EQ(count_nodes_name_like(db, "get"), 3);
  EXPECT_EQ(count_nodes_name_like(db, "get_"), 2);
  EXPECT_EQ(count_nodes_name_like(db, "%"), 0);
  EXPECT_TRUE(find_symbols_in_matching_files(db, "src/_uth", 10).empty());
  EXPECT_TRUE(find_unparsed_files(db, {"src/%/login"}, 5).empty());
  EXPECT_EQ(ids(find_nodes_by_name(db, "config", 5)), std::vector<std::string>{"c"});
  EXPECT_TRUE(find_symbols_in_matching_files(db, "./Ab", 10).empty());
  EXPECT_EQ(ids(find_symbols_in_matching_files(db, "./SRC/Auth", 10)), (std::vector<std::string>{"e", "l"}));
}

// SQLite takes LIKE patterns of up to 50,000 bytes; a longer one finds nothing instead of failing, also when
// escaping its wildcards is what makes it too long.
TEST_F(IndexTest, AFragmentTooLongForLikeFindsNothing) {
  const std::string longest = "get" + std::string(50'000 - 2 - 3, 'x');
  const std::string longer = longest + "x";
  add_nodes(db, {make_node("l", longest, "src/" + std::string(200, 'x') + ".rs")});
  EXPECT_EQ(count_nodes_name_like(db, longest), 1);
  EXPECT_EQ(ids(search_nodes_by_name_like(db, longest, 10)), std::vector<std::string>{"l"});
  EXPECT_EQ(count_nodes_name_like(db, longer), 0);
  EXPECT_TRUE(search_nodes_by_name_like(db, longer, 10).empty());
  EXPECT_TRUE(find_symbols_in_matching_files(db, longer, 10).empty());
  EXPECT_TRUE(find_unparsed_files(db, {longer}, 5).empty());
  EXPECT_EQ(count_nodes_name_like(db, std::string(30'000, '_')), 0);
}

TEST_F(IndexTest, FindsUnparsedFilesByFragment) {
  auto lease = db.connection();
  for (auto [path, nodes] : {std::pair{"src/utils/a.rs", 0},
                             {"src/utils/b.rs", 0},
                             {"lib/ab.rs", 0},
                             {"src/utils/parsed.rs", 3}}) {
    lease
        ->prepare(
            "INSERT INTO file_cache (file_path, blake3_hash, last_indexed_at, node_count) VALUES (?, 'h', 1, "
            "?)")
        .bind_all(path, nodes)
        .run();
  }
  EXPECT_EQ(find_unparsed_files(db, {"ab", "utils", "utils"}, 5),
            (std::vector<std::string>{"src/utils/a.rs", "src/utils/b.rs"}));
  EXPECT_EQ(find_unparsed_files(db, {"utils"}, 1).size(), 1u);
  std::vector<std::string> nine(8, "zzzz");
  nine.push_back("utils");
  EXPECT_TRUE(find_unparsed_files(db, nine, 5).empty());
  EXPECT_TRUE(find_unparsed_files(db, {}, 5).empty());
}

TEST_F(IndexTest, CountsSameNameCallablesAndKnowsFiles) {
  Node go = make_node("g", "run", "a.go");
  go.language = "go";
  Node java = make_node("j", "run", "A.java", 1, "method");
  java.language = "java";
  Node cls = make_node("k", "run", "b.go", 1, "class");
  cls.language = "go";
  add_nodes(db, {go, java, cls});
  EXPECT_EQ(count_same_name_callables(db, "run", {}, {}), 0);
  EXPECT_EQ(count_same_name_callables(db, "run", {"go", "java"}, {}), 2);
  EXPECT_EQ(count_same_name_callables(db, "run", {"go", "java"}, {"a.go::run"}), 1);
  EXPECT_TRUE(file_is_known(db, "a.go"));
  db.connection()->execute(
      "INSERT INTO file_cache (file_path, blake3_hash, last_indexed_at, node_count) VALUES ('empty.go', 'h', "
      "1, 0)");
  EXPECT_TRUE(file_is_known(db, "empty.go"));
  EXPECT_FALSE(file_is_known(db, "none.go"));
  EXPECT_EQ(ids(load_container_nodes(db, {"go"})), std::vector<std::string>{"k"});
  EXPECT_TRUE(load_container_nodes(db, {}).empty());
}

TEST_F(IndexTest, CallableNodesNeedABody) {
  Node body = make_node("b", "withBody", "x.ts");
  body.raw_body = "function withBody() {}";
  Node empty = make_node("e", "emptyBody", "x.ts");
  empty.raw_body = "";
  Node cls = make_node("c", "Klass", "x.ts", 1, "class");
  cls.raw_body = "class Klass {}";
  add_nodes(db, {body, empty, cls, make_node("n", "noBody", "x.ts")});
  EXPECT_EQ(ids(get_callable_nodes_with_body(db)), std::vector<std::string>{"b"});
}

TEST_F(IndexTest, AValueOfTheWrongStorageClassIsAnError) {
  add_nodes(db, {make_node("a", "alpha", "a.rs")});
  db.connection()->execute("UPDATE nodes SET start_line = 'ten' WHERE id = 'a'");
  EXPECT_THROW(get_node_by_id(db, "a"), Error);
}

}  // namespace
}  // namespace zarn::db::testing
