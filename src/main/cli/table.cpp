#include "main/cli/table.hpp"

#include <variant>

#include "main/cli/commands_first.hpp"
#include "main/cli/commands_second.hpp"
#include "main/cli/record.hpp"

namespace zarn::main::cli {
namespace {

constexpr ArgSpec kProgramArgs[] = {
    option<&Cli::log_level>("log_level", "Log level (error|warn|info|debug)", "warn", kLogLevelVariable),
};

constexpr CommandSpec kCommands[] = {
    kDaemon,      kPromptHint,  kSessionContext, kIndex,     kSkeleton, kCapsule,    kImpact,
    kFlow,        kHooks,       kMergeDriver,    kDaemonCmd, kInit,     kMcp,        kSetup,
    kSetupAgents, kCompress,    kSetupLlm,       kVerify,    kDaemons,  kSearchHook, kSearchHint,
    kReadHint,    kCap,         kBashCap,        kEditHint,  kAnswer,   kSearch,     kStopGate,
    kShield,      kUsageReport, kSavings,        kBulkIndex, kLspIndex, kShard,      kWorkspace,
};

// The record's alternatives and the table's commands must be the same list in the same order.
template <size_t... I>
consteval bool same_order(std::index_sequence<I...>) {
  return ((std::variant_alternative_t<I, Command>::kName == kCommands[I].name) && ...);
}
static_assert(std::size(kCommands) == std::variant_size_v<Command>);
static_assert(same_order(std::make_index_sequence<std::variant_size_v<Command>>()));

constexpr CommandSpec kProgram{
    kProgramName, {.about = "zarn core daemon — code context engine"}, kProgramArgs, kCommands, nullptr};

}  // namespace

const CommandSpec& program() {
  return kProgram;
}

}  // namespace zarn::main::cli
