#include "multi_repo/cross_repo.hpp"

#include <gtest/gtest.h>

#include "support/log_capture.hpp"
#include "support/sandbox.hpp"

namespace zarn::multi_repo {
namespace {

using testing::TempDir;

// Repositories side by side under one folder, each named by its alias.
struct Workspace {
  TempDir dir;
  config::LoadedWorkspace loaded{"ws-test", "test", "", {}};

  explicit Workspace(std::initializer_list<std::string_view> aliases = {}) {
    for (std::string_view alias : aliases) add(alias, alias);
  }
  void add(std::string_view alias, std::string_view folder) {
    const fs::path path = fs::canonical(dir.path()) / folder;
    fs::create_directories(path);
    loaded.repos.push_back({std::string(alias), path, path / ".zarn/index.db", {}, "provider"});
  }
  void write(std::string_view relative, std::string_view content) const { dir.write(relative, content); }
};

// "source:source_fqn -> target:target_fqn @confidence", in the order found.
std::vector<std::string> described(const std::vector<CrossRepoEdge>& edges) {
  std::vector<std::string> out;
  for (const CrossRepoEdge& e : edges) {
    out.push_back(fmt::format("{}:{} -> {}:{} @{}", e.source_repo, e.source_fqn, e.target_repo, e.target_fqn,
                              e.confidence));
  }
  return out;
}

using Lines = std::vector<std::string>;

TEST(ApiContracts, EveryKeyOfEveryPathLinksToEachOtherRepository) {
  Workspace ws{"api", "web", "cli"};
  ws.write("api/openapi.yml", "paths:\n  /users:\n    get: {}\n    parameters: []\n  /empty: {}\n");
  ws.write("api/docs/openapi.json", R"({"paths": {"/health": {"get": {}}}})");
  ws.write("web/openapi.yaml", "paths: [unclosed");
  testing::LogCapture log;
  EXPECT_EQ(described(detect_api_contracts(ws.loaded)),
            (Lines{"api:openapi::GET /users -> web:consumer::GET /users @0.8",
                   "api:openapi::PARAMETERS /users -> web:consumer::PARAMETERS /users @0.8",
                   "api:openapi::GET /users -> cli:consumer::GET /users @0.8",
                   "api:openapi::PARAMETERS /users -> cli:consumer::PARAMETERS /users @0.8",
                   "api:openapi::GET /health -> web:consumer::GET /health @0.8",
                   "api:openapi::GET /health -> cli:consumer::GET /health @0.8"}));
  const Lines debug = log.messages(log::Level::debug);
  EXPECT_NE(std::find(debug.begin(), debug.end(),
                      fmt::format("Found 0 OpenAPI endpoints in {}",
                                  (ws.loaded.repos[1].repo_path / "openapi.yaml").string())),
            debug.end());
}

TEST(SharedTypes, TheLastDeclarerProvidesAndNoRepositoryDependsOnItself) {
  Workspace ws{"lib1", "lib2", "app"};
  ws.write("lib1/package.json", R"({"name": "@acme/ui"})");
  ws.write("lib2/package.json", R"({"name": "@acme/ui", "dependencies": {"@acme/ui": "1"}})");
  ws.write("app/package.json",
           R"({"name": "app", "dependencies": {"@acme/ui": "1", "left-pad": "1"},
               "devDependencies": {"@acme/ui": "1"}})");
  EXPECT_EQ(described(detect_shared_types(ws.loaded)),
            (Lines{"lib2:package::@acme/ui -> app:dependency::@acme/ui @0.9",
                   "lib2:package::@acme/ui -> app:dependency::@acme/ui @0.9"}));
}

TEST(EnvContracts, DefinitionsMeetTheVariablesThatCodeReads) {
  Workspace ws{"config", "app", "tool"};
  ws.write("config/.env.example",
           "# API_URL=commented\nNO_EQUALS\n=VALUE\r\n  API_URL  =  x\r\n  # "
           "SECRET=1\nDB_HOST=\nPORT=1\nUNSCANNED=1\n");
  std::optional<std::pair<config::ResolvedRepo, std::set<std::string>>> defined =
      read_env_example_vars(ws.loaded.repos[0]);
  ASSERT_TRUE(defined);
  EXPECT_EQ(defined->second, (std::set<std::string>{"# SECRET", "API_URL", "DB_HOST", "PORT", "UNSCANNED"}));

  ws.write("app/src/a.ts", "const u = process.env.API_URL; const v = process.env['PORT'];");
  ws.write("app/src/b.py", "os.environ[\"DB_HOST\"]\nos.getenv('PORT', 1)\n");
  ws.write("app/src/c.jsx", "process.env.UNSCANNED");
  ws.write("app/src/d.TS", "process.env.UNSCANNED");
  ws.write("app/node_modules/x/index.js", "os.getenv('PORT')");
  ws.write("tool/.env.example", "PORT=2\n");
  ws.write("tool/main.py", "os.environ['PORT']");
  ws.write("tool/nested/.git/HEAD", "");
  ws.write("tool/nested/run.py", "os.getenv('API_URL')");

  std::vector<std::string> found = described(detect_env_contracts(ws.loaded));
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (Lines{"config:env::API_URL -> app:env_usage::API_URL @0.7",
                          "config:env::DB_HOST -> app:env_usage::DB_HOST @0.7",
                          "config:env::PORT -> app:env_usage::PORT @0.7",
                          "config:env::PORT -> tool:env_usage::PORT @0.7",
                          "tool:env::PORT -> app:env_usage::PORT @0.7"}));
}

TEST(ManifestRefs, EntriesNameRepositoriesOrPathsIntoThem) {
  Workspace ws{"web", "billing", "auth"};
  ws.write("web/catalog.json", R"([
      {"name": "billing-api", "repo": "billing"},
      {"name": "billing-url", "target": "billing", "url": "https://b.example/api"},
      {"name": "numbered", "repo": "billing", "url": 7},
      {"id": 3, "target_repo": "auth"},
      {"name": "self", "repo": "web"},
      {"name": "spec", "repo": "billing", "path": "../billing/openapi.yaml?v=1"},
      {"name": "local", "repo": "nowhere", "path": "docs/intro.md"},
      {}])");
  ws.write("web/node_modules/pkg/catalog.json", R"([{"name": "x", "repo": "billing"}])");
  ws.write("web/dist/catalog.json", R"([{"name": "x", "repo": "billing"}])");
  ws.write("auth/registry.json",
           R"({"groups": {"name": "g", "repo": "web"}, "list": [{"name": "l", "repo": "web"}],
                                    "n": 1})");
  EXPECT_EQ(described(detect_manifest_refs(ws.loaded)),
            (Lines{"web:manifest::catalog.json#billing-api -> billing:ref::billing-api @1",
                   "web:manifest::catalog.json#billing-url -> billing:ref::https://b.example/api @1",
                   "web:manifest::catalog.json#numbered -> billing:ref::numbered @1",
                   "web:manifest::catalog.json#anon -> auth:ref::anon @1",
                   "web:manifest::catalog.json#spec -> billing:ref::../billing/openapi.yaml?v=1 @1",
                   "web:manifest::catalog.json#spec -> billing:path::../billing/openapi.yaml?v=1 @0.85",
                   "auth:manifest::registry.json#g -> web:ref::g @1",
                   "auth:manifest::registry.json#l -> web:ref::l @1"}));
}

TEST(ManifestRefs, TheRepositorysOwnLocationIsNotASkippedFolder) {
  Workspace ws;
  ws.add("web", "build/web");
  ws.add("billing", "billing");
  ws.write("build/web/catalog.json", R"([{"name": "b", "repo": "billing"}])");
  EXPECT_EQ(detect_manifest_refs(ws.loaded).size(), 1u);
}

TEST(AuthorityRefs, DocumentLinksOutsideFencesNameRepositories) {
  Workspace ws;
  ws.add("docs", "docs");
  ws.add("pay", "billing");
  ws.add("auth", "auth");
  ws.write("docs/README.md",
           "```sh\n"
           "see https://github.com/acme/billing\n"
           "~~~\n"
           "still fenced ../auth/x\n"
           "```\n"
           "Billing: https://github.com/acme/billing.git.git and [setup](../billing/README.md#setup)\n"
           "Self: https://github.com/acme/docs, missing ./nowhere, \"./\"\n");
  ws.write("docs/ARCHITECTURE.md", "Auth lives at `../auth`.\n");
  ws.write("auth/README.md", "https://github.com/acme/auth\n");
  EXPECT_EQ(described(detect_authority_refs(ws.loaded)),
            (Lines{"docs:authority::README.md#L6 -> pay:repo::pay @0.9",
                   "docs:authority::README.md#L6 -> pay:path::../billing/README.md#setup @0.9",
                   "docs:authority::ARCHITECTURE.md#L1 -> auth:path::../auth @0.9"}));
}

TEST(ResolvePathToRepo, ComparesMissingPathsInTheirNormalForm) {
  Workspace ws{"a", "b"};
  const fs::path base = ws.loaded.repos[0].repo_path / "docs";
  struct Case {
    const char* reference;
    std::optional<std::string> alias;
  };
  const Case cases[] = {{"../../b/not/there.md", "b"}, {"../../b/", "b"},   {"../../b/./x/../y#frag", "b"},
                        {"../x", std::nullopt},        {"/", std::nullopt}, {"?q", std::nullopt},
                        {"../../a/file", std::nullopt}};
  for (const Case& c : cases) {
    auto repo = resolve_path_to_repo(c.reference, base, ws.loaded.repos, "a");
    EXPECT_EQ(repo ? std::optional(repo->alias) : std::nullopt, c.alias) << c.reference;
  }
}

TEST(CrossRepoLinks, ARunGathersEveryKindAndCountsThem) {
  Workspace ws{"api", "web"};
  ws.write("api/package.json", R"({"name": "api-client"})");
  ws.write("web/package.json", R"({"dependencies": {"api-client": "1"}})");
  ws.write("web/README.md", "https://github.com/o/api\n");
  testing::LogCapture log;
  EXPECT_EQ(detect_cross_repo_links(ws.loaded).size(), 2u);
  EXPECT_EQ(log.messages(log::Level::info), Lines{"Detected 2 cross-repo edges"});

  Workspace single{"only"};
  single.write("only/openapi.yaml", "paths: {/x: {get: {}}}\n");
  EXPECT_TRUE(detect_cross_repo_links(single.loaded).empty());
}

}  // namespace
}  // namespace zarn::multi_repo
