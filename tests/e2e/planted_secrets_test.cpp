// A repository with a secret of every kind planted in five languages, through the real program: `index`,
// then every command and tool that shows code (search, skeleton, capsule, and over MCP run_pipeline,
// get_file_symbols, get_skeleton, get_context_capsule, file_dependents) answers with the secrets masked, and
// nothing under `.zarn` or the home folder holds one in the clear. `shield scan` reports every kind.

#include "support/planted_secrets.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "platform/fs.hpp"
#include "support/git_repo.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing::ZarnResult;

std::string tool_call(int id, std::string_view tool, const Json& arguments) {
  return json::compact(Json{{"jsonrpc", "2.0"},
                            {"id", id},
                            {"method", "tools/call"},
                            {"params", {{"name", tool}, {"arguments", arguments}}}}) +
         "\n";
}

// The bytes of every regular file below `root`, links not followed.
std::string every_file(const fs::path& root) {
  std::string all;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file() && !it->is_symlink()) all += platform::read_file(it->path()).value_or("");
  }
  return all;
}

class PlantedSecrets : public ::testing::Test {
protected:
  PlantedSecrets() {
    files = testing::plant_secrets(repo.path());
    // A caller whose call line holds a key: file_dependents shows that line, read from disk.
    repo.write("use.py", "from app import connect\n\n\ndef use():\n    return connect(\"" +
                             std::string(testing::kPlantedSecrets[0].needle) + "\")\n");
    repo.commit("planted");
    expect_masked(run({"index"}));
  }

  ZarnResult run(std::vector<std::string> args, std::string input = {}) const {
    return testing::zarn_run({.args = std::move(args), .input = std::move(input), .cwd = repo.path()});
  }
  // Succeeded, and shows no secret in its output or its log.
  static void expect_masked(const ZarnResult& r) {
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_THAT(testing::secrets_in(r.out), IsEmpty()) << r.out;
    EXPECT_THAT(testing::secrets_in(r.err), IsEmpty()) << r.err;
  }

  testing::GitRepo repo;
  std::vector<std::string> files;
};

TEST_F(PlantedSecrets, NoAnswerShowsOne) {
  std::string shown;
  auto answer = [&](ZarnResult r) {
    expect_masked(r);
    shown += r.out;
  };
  answer(run({"search", "connect"}));
  answer(run({"search", "password"}));
  for (const std::string& file : files) answer(run({"skeleton", file}));
  answer(run({"capsule", "connect token load call run"}));
  answer(run({"capsule", "connect token load call run", "--format", "json"}));

  std::string requests = R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{}})"
                         "\n";
  requests += tool_call(1, "run_pipeline", {{"task", "explain connect, token, load, call and run"}});
  requests += tool_call(2, "get_skeleton", {{"files", files}});
  requests += tool_call(3, "get_context_capsule", {{"query", "connect token load call run"}});
  requests += tool_call(4, "file_dependents", {{"file_path", "app.py"}});
  for (const std::string& file : files) requests += tool_call(5, "get_file_symbols", {{"path", file}});
  answer(run({"mcp", "--workspace", "."}, requests));

  // The answers did carry the code, masked.
  EXPECT_THAT(shown, HasSubstr("hun***XY"));
  EXPECT_THAT(shown, HasSubstr("AKI***FG"));
  EXPECT_THAT(shown, HasSubstr(R"(connect(\\\"AKI***FG\\\"))"));  // file_dependents' line from disk

  EXPECT_THAT(testing::secrets_in(every_file(repo.path() / ".zarn")), IsEmpty());
  EXPECT_THAT(testing::secrets_in(every_file(std::getenv("HOME"))), IsEmpty());
}

TEST_F(PlantedSecrets, TheScanReportsEveryKind) {
  const ZarnResult r = run({"shield", "scan", "--json"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(testing::secrets_in(r.out), IsEmpty());
  const Json by_kind = json::parse(r.out)["by_kind"];
  for (const testing::PlantedSecret& secret : testing::kPlantedSecrets) {
    EXPECT_TRUE(by_kind.contains(secret.kind)) << secret.kind << " in " << by_kind.dump();
  }
}

}  // namespace
}  // namespace zarn
