#pragma once
// A server state over two repositories on disk, "primary" and "api", each with its own empty index.

#include <memory>

#include "db/graph_db/graph_db.hpp"
#include "socket_server/state.hpp"
#include "support/sandbox.hpp"

namespace zarn::socket_server::testing {

struct ServedWorkspace {
  zarn::testing::TempDir primary_dir;
  zarn::testing::TempDir api_dir;
  ServerState state;

  ServedWorkspace() {
    std::vector<ServedRepo> repos{
        {"primary", primary_dir.path(),
         std::make_shared<db::GraphDb>(db::GraphDb::open(primary_dir.path() / ".zarn/index.db"))},
        {"api", api_dir.path(),
         std::make_shared<db::GraphDb>(db::GraphDb::open(api_dir.path() / ".zarn/index.db"))},
    };
    state = new_server_state(std::make_shared<Locked<std::vector<ServedRepo>>>(std::move(repos)), 0, nullptr,
                             std::nullopt);
  }
  const db::GraphDb& primary_db() const { return *connection_state(state).repos.front().db; }
};

}  // namespace zarn::socket_server::testing
