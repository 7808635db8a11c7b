#include "main/commands/mcp.hpp"

#include <chrono>

#include "base/error.hpp"
#include "base/log.hpp"
#include "mcp_stdio/daemon_client.hpp"
#include "mcp_stdio/loop.hpp"
#include "platform/local_socket.hpp"
#include "platform/system.hpp"
#include "utils/paths.hpp"

namespace zarn::main::commands {
namespace {

constexpr std::string_view kLogTarget = "zarn_core";
constexpr std::chrono::seconds kProbeWindow{2};

constexpr std::string_view kNoDaemonForProxy =
    "--proxy: no zarn daemon is reachable for {} ({}). Start one with `zarn daemon-cmd start` in that "
    "project, or drop --proxy to run the engine in-process.";

}  // namespace

bool choose_mcp_mode(const fs::path& socket_path) {
  log::debug(kLogTarget, "Checking daemon at pipe: {}", socket_path.string());
  const auto started = std::chrono::steady_clock::now();
  try {
    if (platform::connect_local(socket_path, kProbeWindow)) {
      log::info(kLogTarget, "Daemon reachable — using proxy mode");
      return true;
    }
    log::info(kLogTarget, "Daemon not reachable: no daemon listens at {} — using embedded mode",
              socket_path.string());
  } catch (const Error& e) {
    if (std::chrono::steady_clock::now() - started >= kProbeWindow) {
      log::info(kLogTarget, "Daemon check timed out — using embedded mode");
    } else {
      log::info(kLogTarget, "Daemon not reachable: {} — using embedded mode", e.message());
    }
  }
  return false;
}

int run_mcp(const Mcp& command) {
  // A client that hangs up must not kill the server while it still handles input.
  platform::ignore_sigpipe();
  const fs::path root = resolve_mcp_workspace(command.workspace);
  const fs::path socket_path = utils::daemon_pipe_name(root);
  const bool proxy = choose_mcp_mode(socket_path);
  if (command.proxy && !proxy)
    throw Error::format(fmt::runtime(kNoDaemonForProxy), root.string(), socket_path.string());
  if (!proxy) return run_embedded_mcp(root);
  mcp_stdio::run_proxy(socket_path, mcp_stdio::new_session_id());
  return 0;
}

}  // namespace zarn::main::commands
