#include "main/commands/daemon_cmd.hpp"

#include "main/commands/daemon_control/actions.hpp"
#include "main/commands/query_support.hpp"
#include "utils/path_components.hpp"

namespace zarn::main::commands {

int daemon_cmd(const DaemonCmd& command) {
  using namespace daemon_control;
  const DaemonFiles files = DaemonFiles::of(utils::canonical_or_self(working_root()));
  std::visit(
      [&](const auto& sub) {
        using Sub = std::decay_t<decltype(sub)>;
        if constexpr (std::is_same_v<Sub, DaemonCmd::Start>) start(files);
        if constexpr (std::is_same_v<Sub, DaemonCmd::Stop>) stop(files);
        if constexpr (std::is_same_v<Sub, DaemonCmd::Restart>) {
          stop(files);
          start(files);
        }
        if constexpr (std::is_same_v<Sub, DaemonCmd::Status>) status(files);
        if constexpr (std::is_same_v<Sub, DaemonCmd::Logs>) logs(files, sub.follow);
      },
      command.command);
  return 0;
}

}  // namespace zarn::main::commands
