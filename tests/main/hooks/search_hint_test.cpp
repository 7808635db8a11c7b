#include "main/hooks/search_hint.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "main/hooks/hint_index.hpp"
#include "main/hooks/hint_markers.hpp"
#include "main/hooks/shell_words.hpp"
#include "support/sandbox.hpp"

namespace zarn::main::hooks {
namespace {

using Terms = std::vector<std::string>;

TEST(SearchTerms, FromTheSearchCommandsOfAShellLine) {
  const std::vector<std::pair<std::string, Terms>> cases = {
      {"rg handleRequest src/", {"handleRequest"}},
      {"/usr/bin/grep Widget .", {"Widget"}},
      {"git grep Widget", {"Widget"}},
      {"grep -e parseConfig src", {}},
      {"grep -rn --include '*.go' -t go parse_args .", {"parse_args"}},
      {"rg config.json", {}},
      {"fd main.rs", {}},
      {"rg load.user", {}},
      {"rg load.users", {"load", "users"}},
      {"rg src/load.rs", {"load"}},
      {"rg .gitignore", {"gitignore"}},
      {"grep -rn TODO .", {}},
      {"rg ab", {}},
      {"rg 2fast_path", {}},
      {"rg _private_name", {"_private_name"}},
      {"rg 'größe_wert'", {"größe_wert"}},
      {"rg \"parse_config|load_user\"", {"parse_config", "load_user"}},
      {"rg 'class Widget'", {"Widget"}},
      {"rg alpha_one; rg beta_two && rg gamma_three | rg delta_four",
       {"alpha_one", "beta_two", "gamma_three"}},
      {"rg -i | rg grep_target", {"grep_target"}},
      {"rg Widget && rg Widget", {"Widget"}},
      {"rg -n", {}},
      {"cat parse_args.txt", {}},
      {"rg -e", {}},
  };
  for (const auto& [command, terms] : cases)
    EXPECT_EQ(search_terms(split_shell_words(command)), terms) << command;
}

// Six symbols named with "widget" in five files; the search output showed `shown.py`.
class SearchHint : public ::testing::Test {
protected:
  SearchHint() {
    index_symbol(repo.path(), "a.py", "widget_a", 3, 9, "");
    index_symbol(repo.path(), "a.py", "widget_b", 12, 20, "");
    index_symbol(repo.path(), "shown.py", "widget_c", 1, 2, "");
    index_symbol(repo.path(), "b.py", "widget_d", 5, 6, "");
    index_symbol(repo.path(), "c.py", "widget_e", 7, 8, "");
    index_symbol(repo.path(), "d.py", "widget_f", 9, 10, "");
    index_symbol(repo.path(), "e.py", "widget_g", 11, 12, "");
  }
  std::optional<std::string> hint(const Json& payload) { return search_hint_message(payload, repo.path()); }

  testing::TempDir repo;
};

Json search_of(std::string command, Json response, std::optional<std::string> session = std::nullopt) {
  Json payload = {{"tool_name", "Bash"}, {"tool_input", {{"command", command}}}, {"tool_response", response}};
  if (session) payload["session_id"] = *session;
  return payload;
}

TEST_F(SearchHint, NamesSymbolsInFilesTheOutputDidNotShow) {
  EXPECT_EQ(
      hint(search_of("grep -rn widget .", "shown.py:1:def widget_c():")),
      "zarn index also has widget — a.py:3 widget_a | b.py:5 widget_d | c.py:7 widget_e | d.py:9 widget_f.");
  // An output that is no text is searched in its JSON form.
  EXPECT_EQ(hint(search_of("rg widget", {{"stdout", "a.py b.py c.py d.py e.py shown.py"}})), std::nullopt);
  EXPECT_EQ(hint(search_of("rg nothing_like_it", "")), std::nullopt);
}

TEST_F(SearchHint, OncePerSessionAndTermList) {
  const Json payload = search_of("rg widget", "", "../../s1");
  EXPECT_TRUE(hint(payload));
  EXPECT_FALSE(hint(payload));
  EXPECT_TRUE(hint(search_of("rg widget", "", "s2")));
  EXPECT_TRUE(hint(search_of("rg widget", "")));
  EXPECT_TRUE(hint(search_of("rg widget", "")));
  EXPECT_TRUE(hint_marker_exists(hint_marker(repo.path(), HintFolder::Search, "../../s1", "widget")));
}

// A document section that names the widget, indexed first, and code in two folders.
class ScopedSearchHint : public ::testing::Test {
protected:
  ScopedSearchHint() {
    db::Node section;
    section.id = "guide#widget";
    section.type = "markdown_section";
    section.name = "widget_setup";
    section.fqn = "docs/guide.md::widget_setup";
    section.file_path = "docs/guide.md";
    section.start_line = 1;
    section.end_line = 9;
    {
      const auto index = db::GraphDb::open(utils::index_db_path(repo.path()));
      db::upsert_file_cache(index, section.file_path, "hash", 1);
      db::insert_nodes(index, {section});
    }
    index_symbol(repo.path(), "src/app/views.py", "widget_view", 4, 9, "");
    index_symbol(repo.path(), "src/lib/util.py", "widget_util", 2, 5, "");
  }
  std::optional<std::string> hint(std::string command, const fs::path& cwd) {
    Json payload = search_of(std::move(command), "");
    payload["cwd"] = cwd.string();
    return search_hint_message(payload, repo.path());
  }
  testing::TempDir repo;
};

TEST_F(ScopedSearchHint, HitsLieInTheSearchedFoldersCodeFirst) {
  const fs::path root = repo.path();
  EXPECT_EQ(hint("rg widget", root),
            "zarn index also has widget — src/app/views.py:4 widget_view | src/lib/util.py:2 widget_util | "
            "docs/guide.md:1 widget_setup.");
  EXPECT_EQ(hint("rg widget src/app", root), "zarn index also has widget — src/app/views.py:4 widget_view.");
  EXPECT_EQ(hint("grep -rn widget ../lib", root / "src/app"),
            "zarn index also has widget — src/lib/util.py:2 widget_util.");
  EXPECT_EQ(hint("rg widget", root / "src"),
            "zarn index also has widget — src/app/views.py:4 widget_view | src/lib/util.py:2 widget_util.");
  EXPECT_EQ(hint("rg widget -g '*.py' src/lib src/app/views.py", root),
            "zarn index also has widget — src/app/views.py:4 widget_view | src/lib/util.py:2 widget_util.");
  EXPECT_EQ(hint("rg widget tests", root), std::nullopt);
}

TEST(SearchHintQuiet, WithoutAnIndexOrASearch) {
  testing::TempDir repo;
  fs::create_directories(repo.path() / ".git");
  // The marker is written before the index is looked for.
  EXPECT_FALSE(search_hint_message(search_of("rg widget", "", "s1"), repo.path()));
  EXPECT_TRUE(hint_marker_exists(hint_marker(repo.path(), HintFolder::Search, "s1", "widget")));
  EXPECT_FALSE(fs::exists(repo.path() / ".zarn" / "index.db"));
  for (const Json& payload : {search_of("ls -la", ""), Json{{"tool_name", "Read"}}, Json("rg widget"),
                              Json{{"tool_name", "Bash"}, {"tool_input", {{"command", 7}}}}}) {
    EXPECT_FALSE(search_hint_message(payload, repo.path())) << payload.dump();
  }
}

}  // namespace
}  // namespace zarn::main::hooks
