#include <gtest/gtest.h>

#include "base/error.hpp"
#include "db/graph_db/edges.hpp"
#include "import_fixture.hpp"
#include "indexer/import_reconcile.hpp"
#include "indexer/symbol_resolver.hpp"
#include "parser/parse.hpp"
#include "support/log_capture.hpp"

namespace zarn::indexer::symbol_resolver {
namespace {

using incremental::StoredFile;
using testing::edge_text;
using testing::import_of;
using testing::ImportIndex;
using testing::node;
using List = std::vector<std::string>;

class ImportEdges : public ::testing::Test, protected ImportIndex {
protected:
  // Resolves and stores the records as a batch does once its files are stored; the edge and folder-import
  // rows stored.
  incremental::SyncStats resolve_and_store(const std::vector<parser::ImportRecord>& records) const {
    const SymbolResolver resolver(root, db);
    return incremental::store_import_edges(db, resolver, {StoredFile{records.at(0).file_path, records}});
  }
  // The records of a real parse, starting from `source_id`.
  std::vector<parser::ImportRecord> parsed_imports(std::string_view file, std::string_view source_id) const {
    std::vector<parser::ImportRecord> records =
        parser::parse_source(dir.read(file), root / file, root).imports;
    for (parser::ImportRecord& record : records) record.source_id = source_id;
    return records;
  }
};

// The Python extractor's output, by hand: nodes in parse order, and "from lib import helper".
TEST_F(ImportEdges, NamedImportStartsAtTheFirstNodeInParseOrder) {
  store("lib.py", "def helper(x):\n    return x\n", {node("lib.py", "helper", 1)});
  store("app.py",
        "from lib import helper\n\ndef first():\n    return 1\n\ndef main():\n    return helper(1)\n",
        {node("app.py", "first", 3), node("app.py", "main", 6)});
  EXPECT_EQ(resolve_and_store({import_of("lib", {"helper"}, "app.py", 1, "app.py#first")}).edges_added, 1u);
  EXPECT_EQ(import_edges(), List{edge_text("app.py::first", "lib.py::helper", 1, 1.0)});
}

TEST_F(ImportEdges, NamedImportsTakeTheNamesThatExistExportedOrNot) {
  store("m.ts", "x", {node("m.ts", "A", 1, false), node("m.ts", "C", 2)});
  store("pkg/a.ts", "x", {node("pkg/a.ts", "A", 1)});
  store("app.ts", "x", {node("app.ts", "main", 1)});
  const SymbolResolver resolver(root, db);
  const std::vector<db::Edge> edges =
      resolve_import_edges(resolver, "ignored",
                           {import_of("./m", {"A", "B", "A"}, "app.ts", 2, "app.ts#main"),
                            import_of("./pkg", {"A"}, "app.ts", 3, "app.ts#main")});
  ASSERT_EQ(edges.size(), 2u);
  EXPECT_EQ(edges[0], edges[1]);
  EXPECT_EQ(edges[0], (db::Edge{.source_id = "app.ts#main",
                                .target_id = "m.ts#A",
                                .type = "IMPORTS",
                                .call_site_line = 2,
                                .confidence = kNamedImportConfidence}));
  db::insert_edges(db, edges);
  EXPECT_EQ(import_edges(), List{edge_text("app.ts::main", "m.ts::A", 2, 1.0)});
}

TEST_F(ImportEdges, AnUnnamedImportReachesTheExportedNodesOfTheFileByLine) {
  store("lib/util.ts", "x",
        {node("lib/util.ts", "c", 30), node("lib/util.ts", "a", 10), node("lib/util.ts", "p", 15, false),
         node("lib/util.ts", "b", 20), node("lib/util.ts", "q", 25, false)});
  store("app.ts", "x", {node("app.ts", "main", 1)});
  const SymbolResolver resolver(root, db);
  std::vector<std::string> targets;
  for (const db::Edge& edge :
       resolve_import_edges(resolver, "app.ts", {import_of("./lib/util", {}, "app.ts", 1, "app.ts#main")}))
    targets.push_back(fmt::format("{} {:.1f}", edge.target_id, edge.confidence));
  EXPECT_EQ(targets, (List{"lib/util.ts#a 0.8", "lib/util.ts#b 0.8", "lib/util.ts#c 0.8"}));
}

TEST_F(ImportEdges, AnUnnamedFolderImportReachesTheFilesDirectlyInIt) {
  store("widgets/a.ts", "x", {node("widgets/a.ts", "w1", 1), node("widgets/a.ts", "w2", 2)});
  store("widgets/sub/b.ts", "x", {node("widgets/sub/b.ts", "deep", 1)});
  store("app.go", "x", {node("app.go", "main", 1)});
  const SymbolResolver resolver(root, db);
  std::vector<std::string> targets;
  for (const db::Edge& edge :
       resolve_import_edges(resolver, "app.go", {import_of("widgets", {}, "app.go", 3, "app.go#main")}))
    targets.push_back(fmt::format("{} {:.1f}", edge.target_id, edge.confidence));
  EXPECT_EQ(targets, (List{"widgets/a.ts#w1 0.7", "widgets/a.ts#w2 0.7"}));
}

TEST_F(ImportEdges, AnUnresolvedModuleIsLoggedAndTheRestGoOn) {
  store("lib.py", "x", {node("lib.py", "helper", 1)});
  store("app.py", "x", {node("app.py", "main", 1)});
  zarn::testing::LogCapture logs;
  EXPECT_EQ(resolve_and_store({import_of("nowhere", {"x"}, "app.py", 1, "app.py#main"),
                               import_of("lib", {"helper"}, "app.py", 2, "app.py#main")})
                .edges_added,
            1u);
  EXPECT_EQ(logs.messages(log::Level::debug), List{"Cannot resolve import: nowhere from app.py"});
}

TEST_F(ImportEdges, ATsconfigAliasResolves) {
  dir.write("tsconfig.json",
            "{\n  // the source root\n  \"compilerOptions\": {\"baseUrl\": \".\", \"paths\": {\"@app/*\": "
            "[\"src/*\"]}}\n}\n");
  store("src/util/strings.ts", "export function pad() {}\n", {node("src/util/strings.ts", "pad", 1)});
  store("src/main.ts", "import { pad } from '@app/util/strings';\n", {node("src/main.ts", "main", 3)});
  EXPECT_EQ(resolve_and_store({import_of("@app/util/strings", {"pad"}, "src/main.ts", 1, "src/main.ts#main")})
                .edges_added,
            1u);
  EXPECT_EQ(import_edges(), List{edge_text("src/main.ts::main", "src/util/strings.ts::pad", 1, 1.0)});
}

TEST_F(ImportEdges, AParentIncludeReachesTheHeader) {
  store("u.h", "int u(void);\n", {node("u.h", "u", 1)});
  store("src/main.c", "#include \"../u.h\"\n", {node("src/main.c", "main", 3)});
  EXPECT_EQ(resolve_and_store({import_of("../u.h", {}, "src/main.c", 1, "src/main.c#main")}).edges_added, 1u);
  EXPECT_EQ(import_edges(), List{edge_text("src/main.c::main", "u.h::u", 1, 0.8)});
}

// Go and Rust imports come from a real parse; their nodes are stored by hand.
TEST_F(ImportEdges, GoPackagesThroughGoMod) {
  dir.write("go.mod", "module example.com/app\n");
  store("pkg/util/util.go", "package util\n", {node("pkg/util/util.go", "Pad", 3)});
  store("pkg/util/strings.go", "package util\n",
        {node("pkg/util/strings.go", "Trim", 3), node("pkg/util/strings.go", "trim", 9, false)});
  store("cmd/main.go", "package main\n\nimport (\n\t\"fmt\"\n\t\"example.com/app/pkg/util\"\n)\n",
        {node("cmd/main.go", "main", 8)});
  const incremental::SyncStats stored = resolve_and_store(parsed_imports("cmd/main.go", "cmd/main.go#main"));
  EXPECT_EQ(stored.edges_added, 0u);
  EXPECT_EQ(stored.folder_imports_added, 1u);
  EXPECT_EQ(import_edges(), (List{edge_text("cmd/main.go::main", "pkg/util/strings.go::Trim", 5, 0.7),
                                  edge_text("cmd/main.go::main", "pkg/util/util.go::Pad", 5, 0.7)}));
  // The package is stored as one folder import, whatever the number of its symbols.
  auto lease = db.connection();
  EXPECT_EQ(lease->prepare("SELECT folder FROM folder_imports").scalar_text(), "pkg/util/");
  EXPECT_EQ(lease->prepare("SELECT COUNT(*) FROM edges").scalar_integer(), 0);
}

// "from pkg import views" names a module of the package, not a symbol of its __init__.py.
TEST_F(ImportEdges, APythonSubmoduleImportedFromItsPackageReachesItsFile) {
  store("pkg/__init__.py", "from .core import run\n", {node("pkg/__init__.py", "run", 1)});
  store("pkg/views.py", "def index(): pass\ndef _hidden(): pass\n",
        {node("pkg/views.py", "index", 1), node("pkg/views.py", "_hidden", 2, false)});
  store("pkg/api/x.py", "x", {});
  store("app.py", "from pkg import views, run, api, missing\n", {node("app.py", "main", 3)});
  EXPECT_EQ(
      resolve_and_store({import_of("pkg", {"views", "run", "api", "missing"}, "app.py", 1, "app.py#main")})
          .edges_added,
      2u);
  EXPECT_EQ(import_edges(), (List{edge_text("app.py::main", "pkg/__init__.py::run", 1, 1.0),
                                  edge_text("app.py::main", "pkg/views.py::index", 1, 0.8)}));
}

// A barrel re-exports under its own names; a named import from it reaches the definition, through a
// barrel of barrels too. The barrel's re-exports are import records of its own.
TEST_F(ImportEdges, NamedImportsFollowBarrelReexports) {
  store("src/ui/button.ts", "export function Button() {}\n", {node("src/ui/button.ts", "Button", 1)});
  store("src/ui/forms/form.ts", "export function Form() {}\n", {node("src/ui/forms/form.ts", "Form", 1)});
  store("src/ui/forms/index.ts", "export * from './form';\n", {});
  store("src/ui/index.ts", "export { Button as Btn } from './button';\nexport * from './forms';\n", {});
  store("src/app.ts", "import { Btn, Form, Missing } from './ui';\nexport function main() {}\n",
        {node("src/app.ts", "main", 2)});

  const auto barrel = parsed_imports("src/ui/index.ts", "none");
  ASSERT_EQ(barrel.size(), 2u);
  EXPECT_EQ(barrel[0].names, std::vector<std::string>{"Button"});
  EXPECT_EQ(barrel[0].exported_as, std::vector<std::string>{"Btn"});
  EXPECT_EQ(barrel[1].exported_as, std::vector<std::string>{});

  EXPECT_EQ(resolve_and_store(parsed_imports("src/app.ts", "src/app.ts#main")).edges_added, 2u);
  EXPECT_EQ(import_edges(), (List{edge_text("src/app.ts::main", "src/ui/button.ts::Button", 1, 1.0),
                                  edge_text("src/app.ts::main", "src/ui/forms/form.ts::Form", 1, 1.0)}));
}

TEST_F(ImportEdges, RustCratePathsAndModules) {
  store("src/net/wire.rs", "pub struct Client;\n", {node("src/net/wire.rs", "Client", 1)});
  store("src/net/mod.rs", "pub mod wire;\n", {node("src/net/mod.rs", "connect", 2)});
  store("src/main.rs", "use crate::net::wire::Client;\nmod net;\n\nfn main() {}\n",
        {node("src/main.rs", "main", 4)});
  EXPECT_EQ(resolve_and_store(parsed_imports("src/main.rs", "src/main.rs#main")).edges_added, 2u);
  EXPECT_EQ(import_edges(), (List{edge_text("src/main.rs::main", "src/net/mod.rs::connect", 2, 0.8),
                                  edge_text("src/main.rs::main", "src/net/wire.rs::Client", 1, 0.8)}));
}

TEST_F(ImportEdges, RustWorkspaceMembersFromCargoToml) {
  dir.write("Cargo.toml", "[workspace]\nmembers = [\"crates/proto\"]\n");
  store("crates/proto/wire.rs", "pub struct Frame;\n", {node("crates/proto/wire.rs", "Frame", 1)});
  store("src/main.rs", "use proto::wire;\n\nfn main() {}\n", {node("src/main.rs", "main", 3)});
  EXPECT_EQ(resolve_and_store(parsed_imports("src/main.rs", "src/main.rs#main")).edges_added, 1u);
  EXPECT_EQ(import_edges(), List{edge_text("src/main.rs::main", "crates/proto/wire.rs::Frame", 1, 0.8)});
}

TEST_F(ImportEdges, ADatabaseErrorEndsTheWholeFile) {
  store("lib.py", "x", {node("lib.py", "helper", 1)});
  const SymbolResolver resolver(root, db);
  db.close();
  EXPECT_THROW(resolve_import_edges(resolver, "app.py",
                                    {import_of("nowhere", {"x"}, "app.py", 1, "s"),
                                     import_of("lib", {"helper"}, "app.py", 2, "s")}),
               Error);
}

}  // namespace
}  // namespace zarn::indexer::symbol_resolver
