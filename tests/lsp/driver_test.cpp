// One session of a language server over a language's files, against the scripted server: the two
// strategies, the fallback between them, servers that cannot start, crash, hang or send junk, and the
// command line and project search around them.

#include "lsp/driver.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/json.hpp"
#include "base/text.hpp"
#include "lsp/scripted_server.hpp"
#include "support/env_override.hpp"
#include "support/log_capture.hpp"
#include "support/sandbox.hpp"

namespace zarn::lsp::driver {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using zarn::testing::EnvOverride;
using zarn::testing::LogCapture;
using zarn::testing::TempDir;

const LspServerSpec& python() {
  return *server_for_file("a.py");
}

// `run` calls `helper` in its own file; `twice` calls it twice from another.
struct Project {
  Project() {
    dir.write("main.py", "def helper(x):\n    return x\ndef run():\n    return helper(1)\n");
    dir.write("util.py", "def twice():\n    helper(1)\n    helper(2)\n");
  }
  std::vector<fs::path> files() const { return {dir.path() / "main.py", dir.path() / "util.py"}; }
  TempDir dir;
};

struct Edge {
  std::string source, target, resolution;
  bool operator==(const Edge&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const Edge& e) {
    return out << e.source << " -> " << e.target << " (" << e.resolution << ")";
  }
};

std::vector<Edge> edges_of(const std::vector<db::LspEdge>& edges) {
  std::vector<Edge> out;
  for (const db::LspEdge& e : edges) {
    EXPECT_EQ(e.edge_type, "CALLS");
    EXPECT_EQ(e.language, "python");
    out.push_back({e.source_fqn, e.target_fqn, e.resolution});
  }
  return out;
}

class DriverTest : public ::testing::Test {
protected:
  std::vector<Edge> run_in_mode(const std::string& mode) {
    EnvOverride command("ZARN_LSP_PYTHON_CMD", fixtures::scripted_server_command(mode));
    return edges_of(run_server(project_.dir.path(), project_.files(), python()));
  }
  EnvOverride ready_{"ZARN_LSP_READY_MS", "5000"};
  Project project_;
  LogCapture log_;
};

TEST_F(DriverTest, AsksTheCallHierarchyWhenOffered) {
  EXPECT_THAT(run_in_mode("hierarchy"),
              ElementsAre(Edge{"main.py::run", "main.py::helper", "call_hierarchy"},
                          Edge{"util.py::twice", "main.py::helper", "call_hierarchy"}));
  EXPECT_THAT(log_.messages(log::Level::info),
              Contains("lsp[python]: extracted 2 call edge(s) over 2 file(s)"));
  // The three callables of the two files share one batch of each kind.
  EXPECT_THAT(log_.messages(log::Level::info),
              Contains(::testing::StartsWith(
                  "lsp[python]: 3 textDocument/prepareCallHierarchy request(s) in 1 batch(es), 3 answered")));
  EXPECT_THAT(log_.messages(log::Level::info),
              Contains(::testing::StartsWith(
                  "lsp[python]: 2 textDocument/documentSymbol request(s) in 1 batch(es), 2 answered")));
}

// A server that takes the namesakes of two programs for one function gives each the other's calls too; only
// the calls made inside a caller's own lines are its.
TEST_F(DriverTest, ACallerHasOnlyTheCallsMadeInItsOwnLines) {
  TempDir dir;
  dir.write("a.py", "def helper(x):\n    return x\ndef run():\n    return helper(1)\n");
  dir.write("b.py", "def other():\n    return 0\n\n\n\ndef run():\n    return other()\n");
  EnvOverride command("ZARN_LSP_PYTHON_CMD", fixtures::scripted_server_command("merged"));
  EXPECT_THAT(edges_of(run_server(dir.path(), {dir.path() / "a.py", dir.path() / "b.py"}, python())),
              ElementsAre(Edge{"a.py::run", "a.py::helper", "call_hierarchy"},
                          Edge{"b.py::run", "b.py::other", "call_hierarchy"}));
}

// A hierarchy that names items but no call inside the tree has answered: no references stand in for it.
TEST_F(DriverTest, TakesAnAnsweredHierarchyWithoutCallsAtItsWord) {
  EXPECT_THAT(run_in_mode("nocalls"), ::testing::IsEmpty());
}

TEST_F(DriverTest, CreditsReferencesToTheirCallersWithoutIt) {
  EXPECT_THAT(run_in_mode("references"),
              ElementsAre(Edge{"main.py::run", "main.py::helper", "references"},
                          Edge{"util.py::twice", "main.py::helper", "references"}));
}

TEST_F(DriverTest, FallsBackToReferencesWhenTheHierarchyFindsNothing) {
  EnvOverride ready("ZARN_LSP_READY_MS", "200");  // such a server never looks ready
  EXPECT_THAT(run_in_mode("empty"), ElementsAre(Edge{"main.py::run", "main.py::helper", "references"},
                                                Edge{"util.py::twice", "main.py::helper", "references"}));
  EXPECT_THAT(
      log_.messages(log::Level::debug),
      Contains("lsp[python]: native call hierarchy yielded 0 → falling back to references synthesis"));
}

TEST_F(DriverTest, AProgramThatCannotStartIsOneWarning) {
  EnvOverride command("ZARN_LSP_PYTHON_CMD", "no-such-language-server --stdio");
  EXPECT_TRUE(run_server(project_.dir.path(), project_.files(), python()).empty());
  EXPECT_THAT(log_.messages(log::Level::warn),
              ElementsAre("lsp[python]: cannot spawn 'no-such-language-server': spawning language server "
                          "'no-such-language-server' — skipping (static resolver covers it)"));
}

TEST_F(DriverTest, AServerThatHasGoneIsNotWaitedFor) {
  for (const char* mode : {"crash", "junk"}) {
    log_.clear();
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THAT(run_in_mode(mode), ElementsAre()) << mode;
    // Neither the request budget of a minute nor the readiness budget of five seconds is spent.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << mode;
  }
  EXPECT_THAT(log_.messages(log::Level::warn), ElementsAre());  // junk comes after `initialize`
  EXPECT_THAT(run_in_mode("crash"), ElementsAre());
  EXPECT_THAT(log_.messages(log::Level::warn),
              ElementsAre("lsp[python]: initialize failed: LSP initialize timed out / closed — skipping"));
}

TEST_F(DriverTest, AServerThatHangsCostsItsBudgets) {
  EnvOverride budget("ZARN_LSP_REQ_TIMEOUT_MS", "200");
  EnvOverride ready("ZARN_LSP_READY_MS", "0");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_THAT(run_in_mode("hang"), ElementsAre());
  // Four documentSymbol requests (two files, then the fallback) and the three seconds of the shutdown.
  EXPECT_LT(std::chrono::steady_clock::now() - start, kShutdownBudget + 2s);
}

TEST_F(DriverTest, ProceedsWhenTheServerIsNeverReady) {
  EnvOverride ready("ZARN_LSP_READY_MS", "0");
  EXPECT_EQ(run_in_mode("hierarchy").size(), 2u);
  EXPECT_THAT(log_.messages(log::Level::warn),
              ElementsAre("lsp[python]: not ready within 0ms — proceeding (may yield no edges)"));
}

// A first file with nothing to ask about does not hold the probe for its whole budget: the next one answers.
TEST_F(DriverTest, TheProbeAsksFurtherFilesUntilOneAnswers) {
  EnvOverride ready("ZARN_LSP_READY_MS", "20000");
  EnvOverride command("ZARN_LSP_PYTHON_CMD", fixtures::scripted_server_command("hierarchy"));
  project_.dir.write("settings.py", "DEBUG = True\n");
  std::vector<fs::path> files = project_.files();
  files.insert(files.begin(), project_.dir.path() / "settings.py");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(run_server(project_.dir.path(), files, python()).size(), 2u);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
  EXPECT_THAT(log_.messages(log::Level::warn), ElementsAre());
  EXPECT_THAT(log_.messages(log::Level::info),
              Contains(::testing::StartsWith("lsp[python]: call-hierarchy ready (")));
}

TEST_F(DriverTest, KeepsASelfCallOnlyWhenTheServerReportsIt) {
  project_.dir.write("util.py", "def again(n):\n    return again(n - 1)\n");
  EXPECT_THAT(run_in_mode("hierarchy"),
              ElementsAre(Edge{"main.py::run", "main.py::helper", "call_hierarchy"},
                          Edge{"util.py::again", "util.py::again", "call_hierarchy"}));
  // A reference from inside the callable itself names no caller.
  EXPECT_THAT(run_in_mode("references"), ElementsAre(Edge{"main.py::run", "main.py::helper", "references"}));
}

// The project notifications the scripted server received.
std::vector<Json> received(const fs::path& log) {
  return fixtures::logged_messages(log);
}

TEST(LspProjectLoading, OpensTheFirstSolutionOrElseTheProjects) {
  TempDir dir;
  const fs::path log = dir.path() / "received.jsonl";
  EnvOverride record("SCRIPTED_SERVER_LOG", log.string());
  EnvOverride ready("ZARN_LSP_READY_MS", "20000");
  const auto session = [&](std::string_view language, const fs::path& root) {
    const std::string variable = "ZARN_LSP_" + text::to_upper(language) + "_CMD";
    EnvOverride command(variable.c_str(), fixtures::scripted_server_command("hierarchy"));
    const LspServerSpec* spec = nullptr;
    for (const LspServerSpec& row : server_table()) {
      if (row.language == language) spec = &row;
    }
    fs::remove(log);
    const auto start = std::chrono::steady_clock::now();
    run_server(root, {}, *spec);
    return std::chrono::steady_clock::now() - start;
  };

  TempDir solutions;
  for (const char* path : {"a/App.sln", "b/Other.sln", "src/App.csproj"}) solutions.write(path, "");
  // The server's word that its projects are loaded ends the wait long before its budget.
  EXPECT_LT(session("csharp", solutions.path()), 5s);
  EXPECT_THAT(
      received(log),
      ElementsAre(Json{{"method", "solution/open"},
                       {"params", {{"solution", "file://" + (solutions.path() / "a/App.sln").string()}}}}));

  TempDir projects;
  for (const char* path : {"src/App.csproj", "test/Tests.csproj", "bin/Stale.csproj"})
    projects.write(path, "");
  session("csharp", projects.path());
  EXPECT_THAT(received(log),
              ElementsAre(Json{{"method", "project/open"},
                               {"params",
                                {{"projects",
                                  {"file://" + (projects.path() / "src/App.csproj").string(),
                                   "file://" + (projects.path() / "test/Tests.csproj").string()}}}}}));

  session("fsharp", solutions.path());  // no .fsproj: the solutions
  ASSERT_EQ(received(log).size(), 1u);
  EXPECT_EQ(received(log)[0]["params"]["textDocuments"].size(), 2u);
}

TEST(LspCommandLine, TakesTheOverrideSplitOnBlanks) {
  {
    EnvOverride command("ZARN_LSP_GO_CMD", "  gopls \t --stdio  ");
    const CommandLine line = resolve_command(*server_for_file("a.go"));
    EXPECT_EQ(line.program, "gopls");
    EXPECT_THAT(line.args, ElementsAre("--stdio"));
  }
  EnvOverride blank("ZARN_LSP_CPP_CMD", "   ");
  const CommandLine line = resolve_command(*server_for_file("a.c"));
  EXPECT_EQ(line.program, "clangd");
  EXPECT_THAT(line.args, ElementsAre("--background-index"));
}

TEST(LspReadyBudget, ReadsMillisecondsOrTheDefault) {
  const std::pair<std::optional<std::string>, Duration> cases[] = {
      {std::nullopt, kDefaultReadyBudget},
      {"+500", 500ms},
      {"0", 0ms},
      {"500ms", kDefaultReadyBudget},
      {"-1", kDefaultReadyBudget},
      {" 5", kDefaultReadyBudget},
  };
  for (const auto& [value, budget] : cases) {
    EnvOverride ready("ZARN_LSP_READY_MS", value);
    EXPECT_EQ(ready_budget(), budget) << value.value_or("(unset)");
  }
}

TEST(LspProjectFiles, SearchesDepthFirstAndSkipsBuildOutput) {
  TempDir dir;
  for (const char* path :
       {"a/App.sln", "b/Lib.sln", "bin/Skip.sln", "x/obj/Skip.sln", "node_modules/p/Skip.sln",
        "1/2/3/4/5/6/Deep.sln", "1/2/3/4/5/6/7/TooDeep.sln", ".sln", "c/Not.slnx"}) {
    dir.write(path, "");
  }
  std::vector<fs::path> found;
  find_project_files(dir.path(), "sln", found);
  EXPECT_THAT(found, ElementsAre(dir.path() / "1/2/3/4/5/6/Deep.sln", dir.path() / "a/App.sln",
                                 dir.path() / "b/Lib.sln"));
}

}  // namespace
}  // namespace zarn::lsp::driver
