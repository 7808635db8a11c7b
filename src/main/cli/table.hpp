#pragma once
// The one definition of the command line: the program `zarn-core`, its `--log-level` option and its 34
// commands in declaration order. A constant; any thread may read it.

#include <string_view>

#include "main/cli/definition.hpp"

namespace zarn::main::cli {

inline constexpr std::string_view kProgramName = "zarn-core";
inline constexpr std::string_view kVersion = ZARN_VERSION;  // the project's version, from CMake
// The fallback of `--log-level`.
inline constexpr std::string_view kLogLevelVariable = "ZARN_LOG_LEVEL";

const CommandSpec& program();

}  // namespace zarn::main::cli
