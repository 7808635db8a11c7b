#pragma once
// An index in a temporary folder, with helpers to fill it, and a sink that keeps log lines.

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/log.hpp"
#include "db/graph_db/graph_db.hpp"
#include "db/graph_db/node_writes.hpp"
#include "db/records.hpp"
#include "db/sqlite/db_error.hpp"
#include "support/sandbox.hpp"

namespace zarn::db::testing {

using zarn::testing::TempDir;

inline Node make_node(std::string id, std::string name, std::string file, uint32_t line = 1,
                      std::string type = "function") {
  Node node;
  node.id = std::move(id);
  node.type = std::move(type);
  node.name = name;
  node.fqn = file + "::" + name;
  node.file_path = std::move(file);
  node.start_line = line;
  node.end_line = line + 1;
  node.language = "rust";
  return node;
}

inline Edge make_edge(std::string source, std::string target, std::string type = "CALLS",
                      std::optional<uint32_t> line = std::nullopt) {
  return Edge{.source_id = std::move(source),
              .target_id = std::move(target),
              .type = std::move(type),
              .call_site_line = line};
}

// Runs SQL of a test's own on the index.
inline void exec(const GraphDb& db, std::string_view sql) {
  db.connection()->execute(sql);
}
inline int64_t count(const GraphDb& db, std::string_view sql) {
  return db.connection()->prepare(sql).scalar_integer().value_or(-1);
}

// Adds file_cache rows for the files of the nodes, then the nodes.
void add_nodes(const GraphDb& db, const std::vector<Node>& nodes);

class IndexTest : public ::testing::Test {
protected:
  TempDir dir;
  fs::path path = dir.path() / ".zarn" / "index.db";
  GraphDb db = GraphDb::open(path);
};

// Keeps every log line while it is installed.
class LogCapture {
public:
  LogCapture();
  ~LogCapture();
  std::vector<std::string> lines() const;
  bool contains(std::string_view fragment) const;

private:
  struct Sink;
  std::shared_ptr<Sink> sink_;
};

}  // namespace zarn::db::testing
