#include "indexer/call_resolver/import_targets.hpp"

#include <gtest/gtest.h>

#include "db/graph_db/edges.hpp"
#include "fixture.hpp"

namespace zarn::indexer::call_resolver::testing {
namespace {

class ImportTargetsTest : public CallIndexTest {};

// Per importing file and name: the surest edge wins, then the least fqn; other files and names find nothing.
TEST_F(ImportTargetsTest, TheSurestTargetOfEachFileAndName) {
  add({make_node("app.go::main", "go", 1, ""), make_node("cli.go::run", "go", 1, ""),
       make_node("a/x.go::Open", "go", 1, ""), make_node("b/y.go::Open", "go", 1, ""),
       make_node("c/z.go::Open", "go", 1, ""), make_node("c/z.go::Close", "go", 5, "")});
  link("app.go::main", "c/z.go::Open", "IMPORTS", 0.7f);
  link("app.go::main", "b/y.go::Open", "IMPORTS", 0.7f);
  link("app.go::main", "c/z.go::Close", "IMPORTS", 0.7f);
  link("cli.go::run", "b/y.go::Open", "IMPORTS", 0.7f);
  link("cli.go::run", "c/z.go::Open", "IMPORTS", 1.0f);
  link("cli.go::run", "a/x.go::Open", "CALLS");

  const ImportTargets targets = ImportTargets::load(db);
  const auto fqn_of = [&](std::string_view file, std::string_view name) -> std::optional<std::string> {
    const auto found = targets.find(file, name);
    if (!found) return std::nullopt;
    EXPECT_EQ(found->id, "id:" + std::string(found->fqn));
    return std::string(found->fqn);
  };
  EXPECT_EQ(fqn_of("app.go", "Open"), "b/y.go::Open");
  EXPECT_EQ(fqn_of("app.go", "Close"), "c/z.go::Close");
  EXPECT_EQ(fqn_of("cli.go", "Open"), "c/z.go::Open");
  EXPECT_EQ(fqn_of("cli.go", "Close"), std::nullopt);
  EXPECT_EQ(fqn_of("app.go", "Clos"), std::nullopt);
  EXPECT_EQ(fqn_of("a/x.go", "Open"), std::nullopt);
}

// A folder import offers the folder's exported symbols directly in it, by the same rule: a surer stored
// edge beats it, and among equals the least fqn wins, whichever kind of import gave it.
TEST_F(ImportTargetsTest, FolderImportsOfferTheExportedSymbolsDirectlyInTheFolder) {
  std::vector<db::Node> nodes = {
      make_node("app.go::main", "go", 1, ""),  make_node("cli.go::run", "go", 1, ""),
      make_node("c/z.go::Open", "go", 1, ""),  make_node("c/y.go::Open", "go", 1, ""),
      make_node("c/z.go::close", "go", 5, ""), make_node("c/d/w.go::Walk", "go", 1, ""),
      make_node("b/x.go::Open", "go", 1, ""),  make_node("a/v.go::Open", "go", 1, ""),
      make_node("web.go::serve", "go", 1, "")};
  for (db::Node& node : nodes) node.is_exported = node.name != "close";
  add(nodes);
  db::insert_folder_imports(db, {{.source_id = "id:app.go::main", .folder = "c/", .confidence = 0.7f},
                                 {.source_id = "id:cli.go::run", .folder = "c/", .confidence = 0.7f},
                                 {.source_id = "id:web.go::serve", .folder = "c/", .confidence = 0.7f}});
  link("cli.go::run", "b/x.go::Open", "IMPORTS", 0.8f);
  link("app.go::main", "a/v.go::Open", "IMPORTS", 0.7f);

  const ImportTargets targets = ImportTargets::load(db);
  const auto fqn_of = [&](std::string_view file, std::string_view name) -> std::optional<std::string> {
    const auto found = targets.find(file, name);
    return found ? std::optional<std::string>(found->fqn) : std::nullopt;
  };
  EXPECT_EQ(fqn_of("web.go", "Open"), "c/y.go::Open");
  EXPECT_EQ(fqn_of("app.go", "Open"), "a/v.go::Open");
  EXPECT_EQ(fqn_of("cli.go", "Open"), "b/x.go::Open");
  EXPECT_EQ(fqn_of("app.go", "close"), std::nullopt);
  EXPECT_EQ(fqn_of("app.go", "Walk"), std::nullopt);
  EXPECT_EQ(fqn_of("b/x.go", "Open"), std::nullopt);
}

}  // namespace
}  // namespace zarn::indexer::call_resolver::testing
