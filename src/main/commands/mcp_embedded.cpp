// Embedded mode: the workspace's index opened in this process and served through the tool server's own
// wrapper, with a missing index built, and the workspace's further repositories attached, on threads while
// requests are already answered.

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

#include "base/error.hpp"
#include "base/log.hpp"
#include "config/repo_config.hpp"
#include "daemon/registration.hpp"
#include "db/graph_db/graph_db.hpp"
#include "indexer/full_index.hpp"
#include "main/commands/mcp.hpp"
#include "mcp_stdio/loop.hpp"
#include "socket_server/state.hpp"
#include "socket_server/wrapper.hpp"
#include "utils/paths.hpp"
#include "utils/zarn_dir.hpp"

namespace zarn::main::commands {
namespace {

constexpr std::string_view kLogTarget = "zarn_core";
constexpr std::string_view kNotAWorkspace =
    "{} is not a zarn workspace (no .zarn/ directory), so nothing was indexed and nothing was written.\n"
    "zarn indexes only where you have asked it to: run `zarn init` in this directory if you want it served "
    "here.";

bool entry_exists(const fs::path& path) {
  std::error_code error;
  return fs::exists(path, error);
}

void remove_if_empty(const fs::path& folder) {
  std::error_code error;
  if (fs::is_directory(folder, error) && fs::is_empty(folder, error)) fs::remove(folder, error);
}

config::ZarnConfig settings_of(const fs::path& root) {
  try {
    return config::load_repo_config(root);
  } catch (const Error&) {
    return config::ZarnConfig{};
  }
}

// Builds the whole index on a thread that nobody joins: at the end of input the process exits without it.
void spawn_embedded_background_index(const fs::path& root, std::shared_ptr<db::GraphDb> index,
                                     std::shared_ptr<std::atomic<bool>> running) {
  log::info(kLogTarget, "MCP embedded: no index present — building it in the background");
  running->store(true);
  std::thread([root, index = std::move(index), running] {
    try {
      indexer::incremental::full_index_locked(indexer::incremental::IncrementalIndexer(root, index));
      log::info(kLogTarget, "MCP embedded: background index complete");
    } catch (const std::exception& e) {
      log::warn(kLogTarget, "MCP embedded: background full index failed: {}", e.what());
    }
    running->store(false);
  }).detach();
}

// Attaches the workspace's further repositories (synced and served beside the primary, without watchers) on
// a thread that nobody joins: their first index can take minutes, and the client's `initialize` must not
// wait for it. Ready once the served list and the workspace's registry data are in the state.
std::shared_future<void> attach_workspace_in_background(const fs::path& root,
                                                        std::shared_ptr<db::GraphDb> index,
                                                        config::ZarnConfig settings,
                                                        const socket_server::ServerState& state) {
  std::promise<void> attached;
  std::shared_future<void> ready = attached.get_future().share();
  std::thread([root, index = std::move(index), settings = std::move(settings), repos = state.repos,
               services = state.attached, attached = std::move(attached)]() mutable {
    try {
      daemon::PrimaryRegistration registration =
          daemon::register_primary_workspace(root, std::move(index), settings, nullptr);
      repos->replace(std::move(registration.served));
      services->update([&](socket_server::AttachedServices& current) {
        current.workspace_id = std::move(registration.workspace_id);
        current.registry = std::move(registration.registry);
        current.cross_repo_edges = registration.cross_repo_edges;
      });
    } catch (const std::exception& e) {
      log::warn(kLogTarget, "MCP embedded: workspace repositories not attached: {}", e.what());
    }
    // The shared handles go before the waiting loop is told, so that none outlives the process's end.
    index.reset();
    repos.reset();
    services.reset();
    attached.set_value();
  }).detach();
  return ready;
}

}  // namespace

int run_embedded_mcp(const fs::path& root) {
  const fs::path zarn_dir = root / ".zarn";
  if (!is_zarn_workspace(root)) {
    remove_if_empty(zarn_dir);
    throw Error::format(fmt::runtime(kNotAWorkspace), root.string());
  }
  utils::open_zarn_dir(root, platform::Create::yes);

  // A manifest without its database (a fresh clone that carries `.zarn/manifest.json`) still needs a build.
  const bool had_index = entry_exists(utils::index_db_path(root));
  // A read-only `.zarn` is served as it is: the read tools answer, and what writes fails as it comes.
  auto index =
      std::make_shared<db::GraphDb>(had_index ? db::GraphDb::open_for_reading(utils::index_db_path(root))
                                              : db::GraphDb::open(utils::index_db_path(root)));
  const config::ZarnConfig settings = settings_of(root);
  index->set_query_stemming(settings.query_stemming);

  auto repos = std::make_shared<socket_server::Locked<std::vector<socket_server::ServedRepo>>>(
      std::vector<socket_server::ServedRepo>{{daemon::primary_alias(root), root, index}});
  socket_server::ServerState state = socket_server::new_server_state(repos, 0, nullptr, std::nullopt);
  socket_server::set_repo_lists(state, settings.priority_paths, settings.depriority_paths);
  state.output_mode = settings.output_mode;
  if (state.output_mode == socket_server::kV2OutputMode) socket_server::set_primary_from_first_repo(state);

  auto running = std::make_shared<std::atomic<bool>>(false);
  state.own_index_running = running;
  if (!entry_exists(zarn_dir / "manifest.json") || !had_index) {
    spawn_embedded_background_index(root, index, running);
  } else {
    log::debug(kLogTarget, "MCP embedded: serving existing index (no in-process reindex)");
  }

  const std::shared_future<void> attached = attach_workspace_in_background(root, index, settings, state);

  mcp_stdio::run_embedded(state, attached);
  // The calls' traces trail their replies; they are written before the process goes.
  socket_server::flush_bookkeeping();
  if (running->load() || attached.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    // An index still being built is left to the next start, which finishes or redoes it.
    std::fflush(nullptr);
    std::_Exit(0);
  }
  return 0;
}

}  // namespace zarn::main::commands
