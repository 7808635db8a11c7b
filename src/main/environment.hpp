#pragma once
// Reading the environment through one function, so that tests can hand in their own variables.
// The process's environment is read-only after start; any thread may call `process_environment`.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace zarn::main {

// The value of one variable; empty when it is absent (a variable set to "" is present).
using Environment = std::function<std::optional<std::string>(std::string_view name)>;

std::optional<std::string> process_environment(std::string_view name);

}  // namespace zarn::main
