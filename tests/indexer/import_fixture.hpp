#pragma once
// A repository in a temporary folder with its index, for the tests of import resolution: files are
// written to disk and their nodes stored by hand, as the parser would give them.

#include <fmt/core.h>

#include <string>
#include <string_view>
#include <vector>

#include "db/fixture.hpp"
#include "db/graph_db/graph_db.hpp"
#include "parser/parse_result.hpp"
#include "support/sandbox.hpp"

namespace zarn::indexer::testing {

namespace fs = std::filesystem;

// A node of `file` whose id is "<file>#<name>", so that tests can name it.
inline db::Node node(const std::string& file, const std::string& name, uint32_t line, bool exported = true) {
  db::Node n = db::testing::make_node(file + "#" + name, name, file, line);
  n.is_exported = exported;
  return n;
}

inline parser::ImportRecord import_of(std::string module, std::vector<std::string> names, std::string file,
                                      uint32_t line, std::string source_id) {
  return {.module = std::move(module),
          .names = std::move(names),
          .file_path = std::move(file),
          .line = line,
          .source_id = std::move(source_id)};
}

struct ImportIndex {
  zarn::testing::TempDir dir;
  fs::path root = dir.path();
  db::GraphDb db = db::GraphDb::open(root / ".zarn" / "index.db");

  // Writes the file, when there is content, and stores its nodes.
  void store(std::string_view file, std::string_view content, const std::vector<db::Node>& nodes) const {
    if (!content.empty()) dir.write(file, content);
    db::testing::add_nodes(db, nodes);
  }

  // "<source fqn> -> <target fqn> @<line> <confidence>" for every IMPORTS edge, folder imports spelled out,
  // sorted.
  std::vector<std::string> import_edges() const {
    auto lease = db.connection();
    auto rows = lease->prepare(
        "SELECT s.fqn, t.fqn, e.call_site_line, e.confidence FROM edge_links e JOIN nodes s ON s.id = "
        "e.source_id "
        "JOIN nodes t ON t.id = e.target_id WHERE e.type = 'IMPORTS' ORDER BY 1, 2, 3");
    std::vector<std::string> out;
    while (rows.step())
      out.push_back(
          fmt::format("{} -> {} @{} {:.2f}", rows.text(0), rows.text(1), rows.integer(2), rows.real(3)));
    return out;
  }
};

// The text of edges as `import_edges` shows them, with the fqns of their end nodes given.
inline std::string edge_text(std::string_view source_fqn, std::string_view target_fqn, uint32_t line,
                             double confidence) {
  return fmt::format("{} -> {} @{} {:.2f}", source_fqn, target_fqn, line, confidence);
}

}  // namespace zarn::indexer::testing
