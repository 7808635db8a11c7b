#pragma once
// The records of the commands daemon to setup-llm, one field per argument (see record.hpp).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zarn::main {

namespace fs = std::filesystem;

struct Daemon {
  static constexpr std::string_view kName = "daemon";
  fs::path workspace;
  std::optional<fs::path> socket;
  std::optional<fs::path> log;  // accepted and not used
};
struct PromptHint {
  static constexpr std::string_view kName = "prompt-hint";
  std::optional<fs::path> workspace;
};
struct SessionContext {
  static constexpr std::string_view kName = "session-context";
  std::optional<fs::path> workspace;
};
struct Index {
  static constexpr std::string_view kName = "index";
  std::optional<fs::path> dir;
  bool watch = false;
  bool finalize = false;
  bool merge_recover = false;
  bool checkout_sync = false;
  bool status = false;
};
struct Skeleton {
  static constexpr std::string_view kName = "skeleton";
  fs::path file;
  std::string detail;
};
struct Capsule {
  static constexpr std::string_view kName = "capsule";
  std::string query;
  std::optional<std::string> repos;  // one text, commas and all
  uint64_t max_tokens = 0;
  std::string format;
};
struct Impact {
  static constexpr std::string_view kName = "impact";
  std::string fqn;
  uint64_t depth = 0;
  std::string format;
  std::optional<uint64_t> limit;  // none: the engine's token budget; 0: every dependent
  bool cross_repo = false;
};
struct Flow {
  static constexpr std::string_view kName = "flow";
  std::string start;
  std::string end;
  uint64_t max_paths = 0;
  std::optional<uint64_t> limit;  // none: the paths that fit in the token budget; 0: every path found
  bool cross_repo = false;
};
// Sub-commands are defined outside their command: a nested record with default member initializers is not
// yet default-constructible inside its enclosing one, which the variant needs.
namespace hooks {
struct Install {
  static constexpr std::string_view kName = "install";
  std::optional<fs::path> repo_root;
};
struct Check {
  static constexpr std::string_view kName = "check";
  std::optional<fs::path> repo_root;
};
struct Remove {
  static constexpr std::string_view kName = "remove";
  std::optional<fs::path> repo_root;
};
}  // namespace hooks
struct Hooks {
  static constexpr std::string_view kName = "hooks";
  using Install = hooks::Install;
  using Check = hooks::Check;
  using Remove = hooks::Remove;
  std::variant<Install, Check, Remove> command;
};
struct MergeDriver {
  static constexpr std::string_view kName = "merge-driver";
  fs::path base;
  fs::path ours;
  fs::path theirs;
};
namespace daemon_cmd {
struct Start {
  static constexpr std::string_view kName = "start";
};
struct Stop {
  static constexpr std::string_view kName = "stop";
};
struct Restart {
  static constexpr std::string_view kName = "restart";
};
struct Status {
  static constexpr std::string_view kName = "status";
};
struct Logs {
  static constexpr std::string_view kName = "logs";
  bool follow = false;
};
}  // namespace daemon_cmd
struct DaemonCmd {
  static constexpr std::string_view kName = "daemon-cmd";
  using Start = daemon_cmd::Start;
  using Stop = daemon_cmd::Stop;
  using Restart = daemon_cmd::Restart;
  using Status = daemon_cmd::Status;
  using Logs = daemon_cmd::Logs;
  std::variant<Start, Stop, Restart, Status, Logs> command;
};
struct Init {
  static constexpr std::string_view kName = "init";
  std::optional<fs::path> dir;
};
struct Mcp {
  static constexpr std::string_view kName = "mcp";
  std::optional<fs::path> workspace;
  bool proxy = false;
};
struct Setup {
  static constexpr std::string_view kName = "setup";
  std::vector<std::string> _rest;  // collected and ignored
};
struct SetupAgents {
  static constexpr std::string_view kName = "setup-agents";
  std::optional<fs::path> dir;
};
struct Compress {
  static constexpr std::string_view kName = "compress";
  fs::path file;
  std::string level;
  bool llm = false;
};
struct SetupLlm {
  static constexpr std::string_view kName = "setup-llm";
  bool status = false;
  bool disable = false;
  bool install = false;
  bool check_updates = false;
  bool enable = false;
};

}  // namespace zarn::main
