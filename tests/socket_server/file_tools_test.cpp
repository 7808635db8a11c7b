#include <gtest/gtest.h>

#include "socket_server/tool_fixture.hpp"

namespace zarn::socket_server::testing {
namespace {

class FileToolsTest : public ToolFixture {
protected:
  std::vector<std::string> fqns(const Json& entries) const {
    std::vector<std::string> out;
    for (const Json& entry : entries) out.push_back(entry["fqn"].get<std::string>());
    return out;
  }
};

TEST_F(FileToolsTest, SkeletonsOfRequestedFiles) {
  // One path given as a string is coerced to a list.
  const Json one = call("get_skeleton", {{"files", "lib/parser.py"}});
  ASSERT_FALSE(one.empty()) << one;
  EXPECT_EQ(one.back()["fqn"], "lib/parser.py::parse_expression");
  EXPECT_EQ(one.back()["node"], "parse_expression");
  EXPECT_EQ(one.back()["file_path"], "lib/parser.py");
  EXPECT_TRUE(one.back()["token_reduction_pct"].is_number());
  EXPECT_NE(one.back()["skeleton"].get<std::string>().find("def parse_expression"), std::string::npos);
  // Twice the same file gives its symbols twice.
  EXPECT_EQ(call("get_skeleton", {{"files", {"lib/parser.py", "lib/parser.py"}}}).size(), 2 * one.size());
}

TEST_F(FileToolsTest, SkeletonFindsTheRepositoryOfAFile) {
  // Relative: missing in the primary, found in the api.
  const std::vector<std::string> handlers = fqns(call("get_skeleton", {{"files", {"api/handlers.py"}}}));
  EXPECT_EQ(handlers,
            (std::vector<std::string>{"api/handlers.py::validate_token", "api/handlers.py::handle_request"}));
  // Absolute under a root, in any case of ASCII letters of the root's part.
  const std::string absolute = (api_dir.path() / "api/handlers.py").string();
  EXPECT_EQ(fqns(call("get_skeleton", {{"files", {absolute}}})), handlers);
  // A file's own repo beats the request's; the request's applies to the others.
  const Json mixed =
      call("get_skeleton",
           {{"repo", "primary"}, {"files", {{{"path", "api/handlers.py"}, {"repo", "api"}}, "lib/auth.py"}}});
  EXPECT_EQ(fqns(mixed),
            (std::vector<std::string>{"api/handlers.py::validate_token", "api/handlers.py::handle_request",
                                      "lib/auth.py::validate_token"}));
}

TEST_F(FileToolsTest, SkeletonOfOneSymbolAsThePivotMarkersName) {
  for (const char* reference : {"lib/tokens.py::Tokenizer::next_token", "lib/tokens.py::Tokenizer.next_token",
                                "lib/tokens.py::next_token"}) {
    EXPECT_EQ(fqns(call("get_skeleton", {{"files", reference}})),
              std::vector<std::string>{"lib/tokens.py::Tokenizer::next_token"})
        << reference;
  }
  const std::string absolute = (api_dir.path() / "api/handlers.py::handle_request").string();
  EXPECT_EQ(fqns(call("get_skeleton", {{"files", absolute}})),
            std::vector<std::string>{"api/handlers.py::handle_request"});
}

// A workspace member inside the primary repository's folder answers for its own files.
TEST_F(FileToolsTest, SkeletonOfAnAbsolutePathIntoANestedMember) {
  const fs::path member = primary_dir.path() / "packages/web";
  primary_dir.write("packages/web/views.py", "def render_page(request):\n    return request\n");
  state.repos.push_back({"web", member, index_folder(member)});
  const std::string absolute = (member / "views.py").string();
  EXPECT_EQ(fqns(call("get_skeleton", {{"files", absolute}})),
            std::vector<std::string>{"views.py::render_page"});
}

TEST_F(FileToolsTest, SkeletonErrors) {
  EXPECT_EQ(
      failure("get_skeleton", {{"files", {"lib/auth.py"}}, {"repo", "web"}})
          .rfind("get_skeleton: repo alias 'web' is not served by this daemon (serving: [primary, api]).", 0),
      0u);
  // Nothing found and no health marker: the index may still be building.
  EXPECT_EQ(failure("get_skeleton", {{"files", {"missing.py"}}})
                .rfind("get_skeleton: the index is (re)building", 0),
            0u);
  EXPECT_EQ(failure("get_skeleton", {{"files", 7}}).rfind("get_skeleton: the index is (re)building", 0), 0u);
  primary_dir.write(".zarn/healthy", "");
  EXPECT_EQ(call("get_skeleton", {{"files", {"missing.py"}}}), Json::array());
}

TEST_F(FileToolsTest, SkeletonDetailLevels) {
  const auto skeleton = [&](Json detail) {
    return call("get_skeleton", {{"files", {"lib/tokens.py"}}, {"detail", detail}})[0]["skeleton"];
  };
  EXPECT_EQ(skeleton("full"), skeleton("standard"));
  EXPECT_EQ(skeleton(3), skeleton("standard"));
  EXPECT_NE(skeleton("detailed"), skeleton("minimal"));
}

TEST_F(FileToolsTest, FileSymbolsListNonTestSymbols) {
  primary_dir.write("tests/test_auth.py", "def test_validate():\n    assert True\n");
  primary_db = index_folder(primary_dir.path());
  state.repos[0].db = primary_db;
  const Json symbols = call("get_file_symbols", {{"path", "lib/auth.py"}});
  EXPECT_EQ(symbols, (Json{{{"name", "validate_token"},
                            {"fqn", "lib/auth.py::validate_token"},
                            {"type", "function"},
                            {"start_line", 1},
                            {"end_line", 2},
                            {"is_exported", symbols[0]["is_exported"]}}}));
  EXPECT_EQ(call("get_file_symbols", {{"path", "tests/test_auth.py"}}), Json::array());
  EXPECT_EQ(call("get_file_symbols", {{"path", "api/handlers.py"}, {"repo", "api"}}).size(), 2u);
  EXPECT_EQ(failure("get_file_symbols", {{"path", 3}}), "path required");
  EXPECT_EQ(failure("get_file_symbols", {{"path", "a.py"}, {"repo", "web"}}),
            "get_file_symbols: repo alias 'web' is not served by this daemon (serving: [primary, api]).");
}

}  // namespace
}  // namespace zarn::socket_server::testing
