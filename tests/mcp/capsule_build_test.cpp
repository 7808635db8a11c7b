#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "base/text.hpp"
#include "db/graph_db/file_words.hpp"
#include "graph/search_fixture.hpp"
#include "mcp/capsule/build.hpp"
#include "mcp/capsule/feedback.hpp"
#include "mcp/capsule/parts.hpp"
#include "memory/observations.hpp"
#include "memory/sessions.hpp"

namespace zarn::mcp::capsule {
namespace {

using graph::query_engine::testing::SearchIndex;
using graph::query_engine::testing::symbol;
namespace fs = std::filesystem;

constexpr int64_t kNow = 1'700'000'000;

// A small repository on disk, with its index: a session module, a caller, its test and a long parser.
class CapsuleBuild : public SearchIndex {
protected:
  fs::path root = dir.path() / "repo";
  std::map<std::string, std::vector<std::string>> files;

  void SetUp() override {
    write("src/auth/session.py", {"import time", "", "def refresh_session_token(session):",
                                  "    \"\"\"Renews the token of a session before it expires.\"\"\"",
                                  "    session.token = issue_token(session.user)",
                                  "    session.expires = time.time() + 3600", "    return session.token"});
    write("src/web/login.py", {"def handle_login(request):", "    session = open_session(request.user)",
                               "    refresh_session_token(session)", "    return session"});
    write("tests/test_session.py",
          {"def test_refresh_session_token():", "    assert refresh_session_token(fake()) is not None"});
    std::vector<std::string> parser{"def parse_config_blob(blob):"};
    for (int i = 1; i < 100; ++i)
      parser.push_back(i == 70 || i == 80 ? "    verify_checksum(blob)" : "    step(data)");
    write("src/config/blob.py", parser);

    add({define("refresh", "refresh_session_token", "src/auth/session.py", 3, 7),
         define("login", "handle_login", "src/web/login.py", 1, 4),
         define("test", "test_refresh_session_token", "tests/test_session.py", 1, 2),
         define("blob", "parse_config_blob", "src/config/blob.py", 1, 100)});
    link("login", "refresh", 3);
    link("test", "refresh", 2);
  }

  void write(const std::string& file, std::vector<std::string> lines) {
    fs::create_directories((root / file).parent_path());
    std::ofstream out(root / file);
    for (const std::string& line : lines) out << line << "\n";
    files[file] = std::move(lines);
  }
  // The lines of a written file, first to last, as the index stores a body.
  std::string lines_of(const std::string& file, uint32_t first, uint32_t last) {
    std::string text;
    for (uint32_t line = first; line <= last; ++line) text += files.at(file).at(line - 1) + "\n";
    return text;
  }
  db::Node define(std::string id, std::string name, std::string file, uint32_t first, uint32_t last) {
    db::Node node = symbol(std::move(id), name, file, first, last);
    node.raw_body = lines_of(file, first, last);
    node.signature = files.at(file).at(first - 1);
    node.is_test = file.starts_with("tests/");
    return node;
  }

  ContextCapsule build(CapsuleRequest request, int64_t now = kNow) {
    const CapsuleContext context{.alias = "primary",
                                 .settings = std::make_shared<const graph::query_engine::QueryEngine>(engine),
                                 .root = root};
    return build_capsule(context, request, now);
  }
  int64_t scalar(std::string_view statement) {
    return index->connection()->prepare(statement).scalar_integer().value_or(-1);
  }
};

// Pivots by their content, supporting items as the answer renders them: their list line and fenced skeleton.
uint64_t tokens(const ContextCapsule& capsule) {
  uint64_t used = 0;
  for (const auto& pivot : capsule.pivots) used += (pivot.content.size() + 3) / 4;
  for (const auto& item : capsule.supporting) {
    EXPECT_GT(item.token_count,
              (item.skeleton.size() + item.file_path.size() + item.relationship.size()) / 4);
    used += item.token_count;
  }
  return used;
}

TEST_F(CapsuleBuild, ThePivotShowsItsBodyAsInTheFileAndItsCallersSupportIt) {
  const ContextCapsule capsule = build({.query = "refresh_session_token"});
  ASSERT_FALSE(capsule.pivots.empty());
  const CapsulePivot& first = capsule.pivots[0];
  EXPECT_EQ(first.file_path, "src/auth/session.py");
  EXPECT_EQ(first.repo, "primary");
  EXPECT_EQ(first.content, lines_of(first.file_path, first.start_line, first.end_line));
  EXPECT_EQ(first.start_line, 3u);
  EXPECT_EQ(first.end_line, 7u);
  EXPECT_FALSE(first.why.empty());
  EXPECT_FALSE(first.skeleton);

  std::vector<std::string> supporting;
  for (const auto& item : capsule.supporting) supporting.push_back(item.file_path + " " + item.relationship);
  EXPECT_NE(std::find_if(supporting.begin(), supporting.end(),
                         [](const std::string& s) { return s.starts_with("src/web/login.py"); }),
            supporting.end())
      << ::testing::PrintToString(supporting);
  // Test code only when asked for.
  for (const auto& item : capsule.supporting) EXPECT_NE(item.file_path, "tests/test_session.py");
  for (const auto& pivot : capsule.pivots) EXPECT_NE(pivot.file_path, "tests/test_session.py");
  const ContextCapsule with_tests = build({.query = "refresh_session_token", .include_tests = true});
  bool test_shown = false;
  for (const auto& item : with_tests.supporting) test_shown |= item.file_path == "tests/test_session.py";
  for (const auto& pivot : with_tests.pivots) test_shown |= pivot.file_path == "tests/test_session.py";
  EXPECT_TRUE(test_shown);

  EXPECT_EQ(capsule.token_budget.total, kDefaultMaxTokens);
  EXPECT_EQ(capsule.token_budget.used, tokens(capsule));
  EXPECT_EQ(capsule.graph_stats.repos_queried, std::vector<std::string>{"primary"});
  EXPECT_GE(capsule.graph_stats.nodes_analyzed, capsule.pivots.size() + capsule.supporting.size());
  EXPECT_EQ(capsule.intent, "explore");
}

TEST_F(CapsuleBuild, ALongBodyShowsTheSixtyLinesAroundTheQuestionsWords) {
  const ContextCapsule capsule = build({.query = "parse_config_blob verify_checksum"});
  ASSERT_FALSE(capsule.pivots.empty());
  const CapsulePivot& pivot = capsule.pivots[0];
  ASSERT_EQ(pivot.file_path, "src/config/blob.py");
  EXPECT_EQ(pivot.end_line - pivot.start_line + 1, 60u);
  // Lines 71 and 81 of the file name the checksum; the head of the body names only the function.
  EXPECT_GT(pivot.start_line, 1u);
  EXPECT_LE(pivot.start_line, 71u);
  EXPECT_GE(pivot.end_line, 81u);
  EXPECT_EQ(pivot.content, lines_of(pivot.file_path, pivot.start_line, pivot.end_line));
}

TEST_F(CapsuleBuild, StaysWithinEveryBudgetAndKeepsTheFirstPivot) {
  for (uint64_t budget : {5u, 20u, 60u, 200u, 1000u, 20000u}) {
    const ContextCapsule capsule =
        build({.query = "parse_config_blob verify_checksum", .max_tokens = budget});
    EXPECT_LE(capsule.token_budget.used, budget) << budget;
    EXPECT_EQ(capsule.token_budget.used, tokens(capsule)) << budget;
    ASSERT_FALSE(capsule.pivots.empty()) << budget;
    const CapsulePivot& pivot = capsule.pivots[0];
    EXPECT_EQ(pivot.file_path, "src/config/blob.py") << budget;
    if (!pivot.skeleton && budget >= 60) {
      // Cut at a line: what is shown is still the file's text at the stated lines.
      EXPECT_EQ(pivot.content, lines_of(pivot.file_path, pivot.start_line, pivot.end_line)) << budget;
    }
  }
}

TEST_F(CapsuleBuild, SavedCountsTheWholeFilesOnDiskLessWhatIsShown) {
  const ContextCapsule capsule = build({.query = "refresh_session_token"});
  std::set<std::string> shown;
  for (const auto& pivot : capsule.pivots) shown.insert(pivot.file_path);
  for (const auto& item : capsule.supporting) shown.insert(item.file_path);
  uint64_t whole = 0;
  for (const std::string& file : shown) whole += (fs::file_size(root / file) + 3) / 4;
  const uint64_t used = capsule.token_budget.used;
  EXPECT_EQ(capsule.token_budget.saved, whole > used ? whole - used : 0);

  // A file gone from disk counts nothing.
  fs::remove_all(root);
  EXPECT_EQ(build({.query = "refresh_session_token"}).token_budget.saved, 0u);
}

TEST_F(CapsuleBuild, AQuestionAskedAgainSoonRaisesTheFollowUpsAndAFullBudget) {
  build({.query = "refresh_session_token"});
  ASSERT_EQ(scalar("SELECT COUNT(*) FROM capsule_feedback"), 1);
  build({.query = "  Refresh_Session_Token "}, kNow + 60);
  EXPECT_EQ(scalar("SELECT follow_up_queries FROM capsule_feedback WHERE created_at = 1700000000"), 1);
  // Later than ten minutes is a new question.
  build({.query = "refresh_session_token"}, kNow + 60 + kFollowUpSeconds + 1);
  EXPECT_EQ(scalar("SELECT MAX(follow_up_queries) FROM capsule_feedback WHERE created_at > 1700000000"), 0);

  // The last capsule used 95% of its budget: half as much again, unless the request names one.
  index->connection()
      ->prepare(
          "INSERT INTO capsule_feedback (query_hash, intent, token_budget, tokens_used, pivot_count, "
          "supporting_count, created_at) VALUES (?, 'explore', 8000, 7600, 1, 9, ?)")
      .bind_all(query_hash("handle_login"), kNow)
      .run();
  const ContextCapsule raised = build({.query = "handle_login"}, kNow + 5);
  EXPECT_EQ(raised.token_budget.total, 12000u);
  ASSERT_TRUE(raised.feedback_hint);
  EXPECT_NE(raised.feedback_hint->find("12000"), std::string::npos) << *raised.feedback_hint;
  const ContextCapsule named = build({.query = "handle_login", .max_tokens = 8000}, kNow + 6);
  EXPECT_EQ(named.token_budget.total, 8000u);
  EXPECT_FALSE(named.feedback_hint);
}

TEST_F(CapsuleBuild, ABusyIndexLosesTheFeedbackRowNotTheCapsule) {
  auto other = db::GraphDb::open(dir.path() / "index.db");
  auto writer = other.connection();
  writer->execute("BEGIN IMMEDIATE");
  const auto started = std::chrono::steady_clock::now();
  const ContextCapsule capsule = build({.query = "refresh_session_token"});
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  EXPECT_FALSE(capsule.pivots.empty());
  writer->execute("ROLLBACK");
  EXPECT_EQ(scalar("SELECT COUNT(*) FROM capsule_feedback"), 0);
}

TEST_F(CapsuleBuild, RulesOfThePivotsFoldersWithinTheirShare) {
  sql("INSERT INTO project_rules (rule_text, confidence, scope_pattern, status, created_at) VALUES "
      "('Tokens are renewed through issue_token only', 0.9, 'src/auth', 'active', 1), "
      "('Web handlers never touch sessions', 0.8, 'src/web', 'active', 1)");
  const ContextCapsule capsule = build({.query = "refresh_session_token"});
  ASSERT_EQ(capsule.rules.size(), 1u);
  EXPECT_EQ(capsule.rules[0].scope_pattern, "src/auth");
}

TEST_F(CapsuleBuild, ATaskThatFindsNoMemoryAsksByEachPivotsName) {
  memory::upsert_session(*index, "s1", kNow - 3600);
  memory::insert_observation(*index, {.session_id = "s1",
                                      .type = "insight",
                                      .content = "refresh_session_token must run before the cookie is set",
                                      .file_paths = {"src/auth/session.py"},
                                      .created_at = kNow - 3600});
  const ContextCapsule capsule = build({.query = "refresh_session_token expires too early on mobile"});
  ASSERT_FALSE(capsule.pivots.empty());
  ASSERT_EQ(capsule.memories.size(), 1u);
  EXPECT_THAT(capsule.memories[0].content, ::testing::HasSubstr("cookie"));
  // Memory gets a tenth of the budget: none of it at 20 tokens when the pivot takes the rest.
  EXPECT_LE(build({.query = "refresh_session_token expires too early", .max_tokens = 20}).token_budget.used,
            20u);
}

TEST(NonDocNodes, TheFirstThreeCodeHitsTestsOnlyWhenIncluded) {
  const auto hit = [](std::string id, std::string file, std::string language) {
    return graph::query_engine::ScoredNode{.node =
                                               symbol(id, id, std::move(file), 1, 2, "function", language)};
  };
  const std::vector<graph::query_engine::ScoredNode> hits = {hit("guide", "docs/guide.md", "markdown"),
                                                             hit("pkg", "package.json", "json_manifest"),
                                                             hit("t", "tests/helpers.py", "python"),
                                                             hit("a", "src/a.py", "python"),
                                                             hit("b", "src/b.py", "python"),
                                                             hit("c", "src/c.py", "python"),
                                                             hit("d", "src/d.py", "python")};
  const auto ids = [](const std::vector<graph::query_engine::ScoredNode>& nodes) {
    std::vector<std::string> out;
    for (const auto& node : nodes) out.push_back(node.node.id);
    return out;
  };
  EXPECT_EQ(ids(non_doc_nodes(hits, false)), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(ids(non_doc_nodes(hits, true)), (std::vector<std::string>{"t", "a", "b"}));
}

// Documents and examples stand aside for a task about code; a package that is named like a folder of
// documents does not.
TEST(AsideNodes, DocumentsAndExamplesButNoPackageNamedDoc) {
  const std::pair<db::Node, bool> cases[] = {
      {symbol("g", "Guide", "docs/guide.md", 1, 2, "markdown_section", "markdown"), true},
      {symbol("e", "main", "examples/server/app.js", 1, 2, "function", "javascript"), true},
      {symbol("r", "Reader", "doc/notes.md", 1, 2, "markdown_section", "markdown"), true},
      {symbol("n", "New", "go/doc/doc.go", 1, 2, "function", "go"), false},
      {symbol("a", "a", "src/a.py", 1, 2, "function", "python"), false},
  };
  for (const auto& [node, aside] : cases) EXPECT_EQ(detail::is_aside(node), aside) << node.file_path;
}

TEST_F(CapsuleBuild, DocumentationPivotsBringCodeAlong) {
  db::Node guide =
      symbol("guide", "Session tokens", "docs/sessions.md", 1, 3, "markdown_section", "markdown");
  guide.raw_body = "# Session tokens\nTokens are renewed by the session module.\n";
  add({guide});
  const ContextCapsule capsule = build({.query = "Session tokens"});
  bool code = false;
  for (const auto& pivot : capsule.pivots) code |= pivot.node.language == "python";
  EXPECT_TRUE(code);
}

// A file whose words no symbol carries: a table at the top level of its module.
TEST_F(CapsuleBuild, AFileOnlyItsWordsMatchIsStillFound) {
  write("src/http/codes.py", {"REASONS = {", "    418: 'teapot refusal',", "}"});
  db::Node module = symbol("codes", "codes", "src/http/codes.py", 1, 3, "module");
  add({module});
  db::store_file_words(*index, "src/http/codes.py",
                       db::file_words("REASONS = {\n    418: 'teapot refusal',\n}\n"));
  const ContextCapsule capsule = build({.query = "the teapot refusal reasons"});
  ASSERT_FALSE(capsule.pivots.empty());
  EXPECT_EQ(capsule.pivots[0].file_path, "src/http/codes.py");
  EXPECT_EQ(capsule.pivots[0].why, "FILE_WORDS");
}

// Of a file that only its words find, the node that stands in for it is the one whose name says what the
// task asks, in the shortened words names use, over one whose body repeats the task's words.
TEST_F(CapsuleBuild, AStandInIsTheNodeItsNameSaysTheTaskIsAbout) {
  write("src/link/entries.py",
        {"def describe_entry(entry):", "    text = 'addend relocation addend relocation'",
         "    return text + ' relocation addend'", "",
         "def set_reloc_add(entry, value):", "    entry.fields[2] = value", "    return entry"});
  add({define("describe", "describe_entry", "src/link/entries.py", 1, 3),
       define("set", "set_reloc_add", "src/link/entries.py", 5, 7)});
  std::string text;
  for (const std::string& line : files.at("src/link/entries.py")) text += line + "\n";
  db::store_file_words(*index, "src/link/entries.py", db::file_words(text));

  const ContextCapsule capsule = build({.query = "sets the addend of a relocation"});
  ASSERT_FALSE(capsule.pivots.empty());
  EXPECT_EQ(capsule.pivots[0].why, "FILE_WORDS");
  EXPECT_EQ(capsule.pivots[0].node.name, "set_reloc_add");
}

// A file whose doc comment says the task's words over and over leads the symbols and the whole files, but
// its code says one of them; the function that does what the task asks holds them in its name and body.
// Its passage, far the better, leads: by rank alone the other's weak passage would count as a close second.
TEST_F(CapsuleBuild, APassageFarBetterThanTheNextOutweighsTheRanksOfTheOtherLists) {
  const std::string doc =
      "/** Emitted items of the source: the first items emitted by the source, each of the source's items "
      "emitted once the first is, and the items the source has emitted first. */";
  write("src/ops/every.ts", {doc, "export function every(predicate) {", "  return predicate(source);", "}"});
  write("src/ops/skip.ts",
        {"export function skip(count) {",
         "  return filter((item, index) => count <= index); // skips the first items", "}"});
  db::Node every = define("every", "every", "src/ops/every.ts", 2, 4);
  every.docstring = doc;
  db::Node skip = define("skip", "skip", "src/ops/skip.ts", 1, 3);
  skip.docstring = "Skips items.";
  for (db::Node* node : {&every, &skip}) node->language = "typescript";
  add({every, skip});
  for (const char* file : {"src/ops/every.ts", "src/ops/skip.ts"}) {
    std::string text;
    for (const std::string& line : files.at(file)) text += line + "\n";
    db::store_file_words(*index, file, db::file_words(text));
  }

  const ContextCapsule capsule = build({.query = "skips the first items emitted by the source"});
  ASSERT_FALSE(capsule.pivots.empty());
  EXPECT_EQ(capsule.pivots[0].file_path, "src/ops/skip.ts");
}

// Sections of a readme and a changelog that say the task's words, and the code that does what they say.
TEST_F(CapsuleBuild, CodeLeadsDocumentsUnlessTheTaskIsAboutThem) {
  const auto section = [](std::string id, std::string file) {
    db::Node node = symbol(std::move(id), "Throw on invalid status codes", std::move(file), 1, 3,
                           "markdown_section", "markdown");
    node.raw_body = "## Throw on invalid status codes\nInvalid status codes now throw.\n";
    node.docstring = "Throw on invalid status codes: invalid status codes now throw.";
    return node;
  };
  write("lib/response.js", {"res.status = function status(code) {",
                            "  if (code < 100 || code > 999) throw new RangeError('Invalid status code');",
                            "  this.statusCode = code;", "};"});
  db::Node status = define("status", "res.status", "lib/response.js", 1, 4);
  status.language = "javascript";
  add({section("readme", "Readme.md"), section("history", "History.md"), status});

  const ContextCapsule code = build({.query = "Throw on invalid status codes"});
  ASSERT_FALSE(code.pivots.empty());
  EXPECT_EQ(code.pivots[0].file_path, "lib/response.js");
  bool document_seen = false;
  for (const CapsulePivot& pivot : code.pivots) {
    const bool document = pivot.node.language == "markdown";
    EXPECT_FALSE(document_seen && !document) << pivot.file_path << " after a document";
    document_seen |= document;
  }
  const ContextCapsule documents = build({.query = "Update the readme on invalid status codes"});
  ASSERT_FALSE(documents.pivots.empty());
  EXPECT_EQ(documents.pivots[0].node.language, "markdown");
}

// A neighbour past the first depth that holds none of the question's words tells nothing about it.
TEST_F(CapsuleBuild, UnrelatedNeighboursBeyondTheFirstDepthAreLeftOut) {
  write("src/web/routes.py", {"def route_table():", "    return [handle_login]"});
  write("src/web/sessions.py", {"def session_token_routes():", "    return [handle_login]"});
  add({define("routes", "route_table", "src/web/routes.py", 1, 2),
       define("related", "session_token_routes", "src/web/sessions.py", 1, 2)});
  link("routes", "login", 2);
  link("related", "login", 2);
  const ContextCapsule capsule = build({.query = "refresh_session_token"});
  std::vector<std::string> shown;
  for (const CapsulePivot& pivot : capsule.pivots) shown.push_back(pivot.file_path);
  for (const CapsuleSupporting& item : capsule.supporting) shown.push_back(item.file_path);
  const auto has = [&](std::string_view file) {
    return std::find(shown.begin(), shown.end(), file) != shown.end();
  };
  EXPECT_TRUE(has("src/web/login.py")) << ::testing::PrintToString(shown);  // depth 1
  EXPECT_TRUE(has("src/web/sessions.py")) << ::testing::PrintToString(shown);
  EXPECT_FALSE(has("src/web/routes.py")) << ::testing::PrintToString(shown);
}

}  // namespace
}  // namespace zarn::mcp::capsule
