#include "daemon/memory_release.hpp"

#include "db/graph_db/graph_db.hpp"
#include "db/sqlite/pool.hpp"
#include "platform/system.hpp"

namespace zarn::daemon {

void release_idle_memory(const std::vector<socket_server::ServedRepo>& repos,
                         const std::shared_ptr<db::Pool>& registry) {
  for (const socket_server::ServedRepo& repo : repos) {
    if (repo.db) repo.db->pool().release_idle();
  }
  if (registry) registry->release_idle();
  platform::return_freed_memory();
}

}  // namespace zarn::daemon
