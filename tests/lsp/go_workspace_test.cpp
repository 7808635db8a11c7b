// How the Go server is started: one workspace folder per module the repository's Go files belong to, no
// file announced (it reads them itself), and a checkout of the Go tree served as the GOROOT.

#include "lsp/go_workspace.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/json.hpp"
#include "lsp/driver.hpp"
#include "lsp/scripted_server.hpp"
#include "lsp/uri.hpp"
#include "platform/system.hpp"
#include "support/env_override.hpp"
#include "support/log_capture.hpp"
#include "support/sandbox.hpp"

namespace zarn::lsp {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using zarn::testing::EnvOverride;
using zarn::testing::LogCapture;
using zarn::testing::TempDir;

std::vector<fs::path> go_files(const TempDir& dir, std::initializer_list<const char*> paths) {
  std::vector<fs::path> files;
  for (const char* path : paths) files.push_back(dir.write(path, "package p\n"));
  return files;
}

TEST(GoModuleFolders, AreTheNearestModulesOfBuiltFiles) {
  TempDir dir;
  dir.write("go.mod", "module example.com/app\n");
  dir.write("tools/go.mod", "module example.com/tools\n");
  dir.write("cmd/testdata/mod/go.mod", "module example.com/fixture\n");
  dir.write("vendor/golang.org/x/net/go.mod", "module golang.org/x/net\n");
  const std::vector<fs::path> files =
      go_files(dir, {"main.go", "internal/a/a.go", "tools/gen/gen.go", "cmd/testdata/mod/m.go",
                     "vendor/golang.org/x/net/n.go"});
  EXPECT_THAT(go_module_folders(dir.path(), files), ElementsAre(dir.path(), dir.path() / "tools"));

  TempDir loose;  // no go.mod anywhere: the root
  EXPECT_THAT(go_module_folders(loose.path(), go_files(loose, {"a/a.go"})), ElementsAre(loose.path()));
}

TEST(GoServerSession, OpensNoFileAndServesEachModuleAsAFolder) {
  TempDir dir;
  dir.write("go.mod", "module example.com/app\n");
  dir.write("tools/go.mod", "module example.com/tools\n");
  const fs::path main = dir.write("main.go", "func helper\nfunc run\n  helper()\n");
  const fs::path tool = dir.write("tools/t.go", "func gen\n  helper()\n");
  const fs::path log = dir.path() / "told.jsonl";
  EnvOverride record("SCRIPTED_SERVER_TOLD", log.string());
  EnvOverride command("ZARN_LSP_GO_CMD", fixtures::scripted_server_command("hierarchy"));
  EnvOverride ready("ZARN_LSP_READY_MS", "5000");

  LogCapture logged;
  const std::vector<db::LspEdge> edges =
      driver::run_server(dir.path(), {main, tool}, *server_for_file("a.go"));
  EXPECT_EQ(edges.size(), 2u);  // run -> helper, gen -> helper: answered about files never sent
  // Its items are built from the symbols' places: one request for each callable's calls, none to prepare.
  EXPECT_THAT(
      logged.messages(log::Level::info),
      Contains(StartsWith("lsp[go]: 3 callHierarchy/outgoingCalls request(s) in 1 batch(es), 3 answered")));
  EXPECT_THAT(logged.messages(log::Level::info), Not(Contains(HasSubstr("prepareCallHierarchy"))));
  const std::vector<Json> entries = fixtures::logged_messages(log);
  ASSERT_EQ(entries.size(), 1u);  // the start alone: no didOpen
  EXPECT_EQ(entries[0]["folders"], Json::array({path_to_uri(dir.path()), path_to_uri(dir.path() / "tools")}));
  const std::optional<std::string> ours = platform::get_env("GOROOT");  // a module's GOROOT stays ours
  EXPECT_EQ(entries[0]["GOROOT"], ours ? Json(*ours) : Json());
}

TEST(GoServerSession, ServesACheckoutOfTheGoTreeAsTheGoroot) {
  const std::optional<fs::path> installed = installed_goroot();
  if (!installed) GTEST_SKIP() << "no go command";
  TempDir dir;
  dir.write("go.mod", "module std\n");
  const fs::path file = dir.write("fmt/print.go", "func Sprintf\n");
  const fs::path log = dir.path() / "told.jsonl";
  EnvOverride record("SCRIPTED_SERVER_TOLD", log.string());
  EnvOverride command("ZARN_LSP_GO_CMD", fixtures::scripted_server_command("hierarchy"));
  EnvOverride ready("ZARN_LSP_READY_MS", "2000");

  driver::run_server(dir.path(), {file}, *server_for_file("a.go"));
  const std::vector<Json> entries = fixtures::logged_messages(log);
  ASSERT_EQ(entries.size(), 1u);
  ASSERT_TRUE(entries[0]["GOROOT"].is_string());
  const fs::path goroot = entries[0]["GOROOT"].get<std::string>();
  EXPECT_FALSE(fs::exists(goroot)) << "the scratch GOROOT outlived the server";

  // While it lives: the checkout as its sources, the toolchain's compiler beside them.
  const std::optional<ScratchGoroot> scratch = ScratchGoroot::make({dir.path()}, *installed);
  ASSERT_TRUE(scratch);
  EXPECT_EQ(fs::canonical(scratch->path() / "src"), fs::canonical(dir.path()));
  EXPECT_EQ(fs::read_symlink(scratch->path() / "pkg"), *installed / "pkg");
  EXPECT_FALSE(ScratchGoroot::make({dir.path() / "fmt"}, *installed));  // no module `std` among them
}

}  // namespace
}  // namespace zarn::lsp
