#pragma once
// One served repository in a temporary folder, its index open, and the connection snapshot that tools read.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/fixture.hpp"
#include "db/graph_db/graph_db.hpp"
#include "socket_server/state.hpp"
#include "support/sandbox.hpp"

namespace zarn::socket_server::testing {

using db::testing::add_nodes;
using db::testing::count;
using db::testing::exec;
using db::testing::make_edge;
using db::testing::make_node;

// A repository folder named "repo" in a temporary folder, with its open index.
struct TempRepo {
  TempRepo() {
    auto index = std::make_shared<db::GraphDb>(db::GraphDb::open(root / ".zarn" / "index.db"));
    served = ServedRepo{"repo", root, std::move(index)};
  }
  const db::GraphDb& db() const { return *served.db; }
  void write(const std::string& relative, std::string_view content) const {
    dir.write("repo/" + relative, content);
  }

  zarn::testing::TempDir dir;
  fs::path root = dir.path() / "repo";
  ServedRepo served;
};

// `conn` serves one such repository.
class ServedRepoTest : public ::testing::Test {
protected:
  ServedRepoTest() { conn.repos.push_back(repo.served); }
  const db::GraphDb& db() const { return repo.db(); }

  TempRepo repo;
  ConnectionState conn;
};

}  // namespace zarn::socket_server::testing
