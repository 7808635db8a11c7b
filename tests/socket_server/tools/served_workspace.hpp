#pragma once
// A workspace served by the tool server for tests: a root folder with an index, and the connection state
// that serves it as the primary repository.

#include <memory>
#include <string>

#include "db/graph_db/graph_db.hpp"
#include "socket_server/state.hpp"
#include "support/sandbox.hpp"
#include "utils/paths.hpp"

namespace zarn::socket_server::testing {

inline ConnectionState serving(const fs::path& root, std::shared_ptr<db::GraphDb> db,
                               std::string alias = "primary") {
  ConnectionState state;
  state.repos.push_back(ServedRepo{std::move(alias), root, std::move(db)});
  state.started_at = std::chrono::steady_clock::now();
  return state;
}

inline std::shared_ptr<db::GraphDb> open_index(const fs::path& root) {
  return std::make_shared<db::GraphDb>(db::GraphDb::open(utils::index_db_path(root)));
}

struct SingleRepoWorkspace {
  zarn::testing::TempDir dir;
  std::shared_ptr<db::GraphDb> db = open_index(dir.path());
  ConnectionState state = serving(dir.path(), db);
};

}  // namespace zarn::socket_server::testing
