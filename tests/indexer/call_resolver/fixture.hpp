#pragma once
// An index in a temporary repository folder, filled with the callables and containers a parser gives, and
// the edges read back by fqn.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "db/graph_db/edges.hpp"
#include "db/graph_db/graph_db.hpp"
#include "db/graph_db/node_writes.hpp"
#include "db/records.hpp"
#include "support/sandbox.hpp"

namespace zarn::indexer::call_resolver::testing {

// A node as the parser stores it: the file before the first "::", the name after the
// last, less a line anchor.
inline db::Node make_node(std::string fqn, std::string language, uint32_t start_line, std::string body,
                          std::string type = "function") {
  db::Node node;
  node.id = "id:" + fqn;
  node.type = std::move(type);
  node.file_path = fqn.substr(0, fqn.find("::"));
  node.name = fqn.substr(fqn.rfind("::") + 2);
  node.name.erase(std::min(node.name.find("#L"), node.name.size()));
  node.fqn = std::move(fqn);
  node.start_line = start_line;
  node.end_line = start_line + static_cast<uint32_t>(std::count(body.begin(), body.end(), '\n'));
  node.language = std::move(language);
  if (!body.empty()) node.raw_body = std::move(body);
  return node;
}

// One edge as read back: (source fqn, target fqn, type, line, confidence).
using EdgeRow = std::tuple<std::string, std::string, std::string, std::optional<int64_t>, double>;

class CallIndexTest : public ::testing::Test {
protected:
  zarn::testing::TempDir repo;
  db::GraphDb db = db::GraphDb::open(repo.path() / ".zarn" / "index.db");

  void add(const std::vector<db::Node>& nodes) {
    auto lease = db.connection();
    for (const db::Node& node : nodes) {
      lease
          ->prepare(
              "INSERT OR IGNORE INTO file_cache (file_path, blake3_hash, last_indexed_at) VALUES (?, 'h', 1)")
          .bind_all(node.file_path)
          .run();
    }
    db::insert_nodes(db, nodes);
  }
  void link(std::string_view source_fqn, std::string_view target_fqn, std::string type,
            float confidence = 1.0f) {
    db::insert_edge(db, {.source_id = "id:" + std::string(source_fqn),
                         .target_id = "id:" + std::string(target_fqn),
                         .type = std::move(type),
                         .confidence = confidence});
  }

  // Every edge of the type, ordered by source, target and line.
  std::vector<EdgeRow> edges(std::string_view type = "CALLS") const {
    auto lease = db.connection();
    auto statement = lease->prepare(
        "SELECT ns.fqn, nt.fqn, e.type, e.call_site_line, e.confidence FROM edges e\n"
        "JOIN nodes ns ON ns.id = e.source_id JOIN nodes nt ON nt.id = e.target_id\n"
        "WHERE e.type = ? ORDER BY 1, 2, 4");
    statement.bind_all(type);
    std::vector<EdgeRow> rows;
    while (statement.step()) {
      rows.emplace_back(statement.text(0), statement.text(1), statement.text(2),
                        statement.optional_integer(3), statement.real(4));
    }
    return rows;
  }
};

// The stored double of a confidence, which is a float widened.
inline double stored(float confidence) {
  return static_cast<double>(confidence);
}

}  // namespace zarn::indexer::call_resolver::testing
