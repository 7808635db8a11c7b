#include "socket_server/query/resolve.hpp"

#include <gtest/gtest.h>

#include "socket_server/query/callers.hpp"
#include "socket_server/tool_fixture.hpp"

namespace zarn::socket_server::testing {
namespace {

using ResolveTest = ToolFixture;

TEST_F(ResolveTest, LooseFormsOfOneNameResolveToItsFqn) {
  for (std::string_view ref : {"lib/parser.py::parse_expression", "parse_expression",
                               "def parse_expression(source):", "lib/parser.py::def parse_expression("}) {
    EXPECT_EQ(resolve_symbol_node(*primary_db, ref), "lib/parser.py::parse_expression") << ref;
  }
  EXPECT_EQ(resolve_symbol_node(*primary_db, "no_such_symbol"), "no_such_symbol");
}

TEST_F(ResolveTest, AnExactFqnInALaterRepositoryBeatsANameGuessInTheFirst) {
  // The primary holds one validate_token too, which a bare-name guess would pick.
  const ResolvedSymbol exact = resolve_symbol_across_repos(state, "api/handlers.py::validate_token");
  EXPECT_EQ(exact.repo, "api");
  EXPECT_EQ(exact.fqn, "api/handlers.py::validate_token");

  const ResolvedSymbol guessed = resolve_symbol_across_repos(state, "validate_token");
  EXPECT_EQ(guessed.repo, "primary");
  EXPECT_EQ(guessed.fqn, "lib/auth.py::validate_token");

  const ResolvedSymbol pinned = resolve_symbol_across_repos(state, "api::validate_token");
  EXPECT_EQ(pinned.repo, "api");
  EXPECT_EQ(pinned.fqn, "api/handlers.py::validate_token");
}

TEST_F(ResolveTest, NamesFoundNowhereFallBackToThePrimary) {
  // "pkg" is no alias, so the whole text is the reference, normalised.
  const ResolvedSymbol missing = resolve_symbol_across_repos(state, "pkg::Cls.member");
  EXPECT_EQ(missing.repo, "primary");
  EXPECT_EQ(missing.fqn, "pkg::Cls::member");
  EXPECT_EQ(missing.db, primary_db);
}

TEST_F(ResolveTest, CallersComeFromEachSymbolsOwnRepository) {
  const std::optional<std::string> text =
      list_callers_text(state.repos, {"handle_request", "parse_expression"});
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("`handle_request` in this repo:\n  api/handlers.py:5-8  function handle_request\n"),
            std::string::npos)
      << *text;
  // Callers are call sites: the line of the call, never the file or class that holds the symbol.
  EXPECT_NE(text->find("callers (1):\n  app/main.py:6  main\n"), std::string::npos) << *text;
  const std::optional<std::string> member = list_callers_text(state.repos, {"next_token"});
  ASSERT_TRUE(member);
  EXPECT_NE(member->find("callers (1):\n  lib/tokens.py:11  tokenize\n"), std::string::npos) << *member;
  EXPECT_TRUE(text->ends_with("Read the ranges above if you need the code.)\n"));
  // A file name with no symbol of that name falls back to the file's symbols; the callers of the api's
  // validate_token live in the api.
  const std::optional<std::string> by_file = list_callers_text(state.repos, {"handlers.py"});
  ASSERT_TRUE(by_file);
  EXPECT_NE(by_file->find("callers (1):\n  api/handlers.py:6  handle_request\n"), std::string::npos)
      << *by_file;
  EXPECT_FALSE(list_callers_text(state.repos, {}));
}

TEST_F(ResolveTest, CrossRepoImpactListsExportedNamesakesElsewhere) {
  const std::string block = format_cross_repo_impact(state, "lib/auth.py::validate_token", "primary");
  EXPECT_EQ(block.rfind("\n\n## Cross-Repo Impact (1 hits)\n  [api] `api/handlers.py::validate_token` (", 0),
            0u)
      << block;
  EXPECT_EQ(format_cross_repo_impact(state, "lib/parser.py::parse_expression", "primary"), "");
}

}  // namespace
}  // namespace zarn::socket_server::testing
