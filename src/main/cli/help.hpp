#pragma once
// The pages the parser prints: usage lines, help pages and error reports. Pure functions of the definition.

#include <optional>
#include <string>
#include <string_view>

#include "main/cli/definition.hpp"

namespace zarn::main::cli {

// How an argument is named in usage lines and errors: "--depth <DEPTH>", "--watch", "<FQN>", "[DIR]".
std::string display(const ArgSpec& arg);
// `path` is the program and command names that lead to `spec` ("zarn-core hooks install").
std::string usage(const CommandSpec& spec, std::string_view path);
// `-h` shows the about text, `--help` adds the details; `top` adds the version option. With a `width` in
// columns, the texts are broken at blanks to fit it; a word longer than a line is left whole.
std::string help_page(const CommandSpec& spec, std::string_view path, bool top, bool detailed,
                      std::optional<size_t> width = std::nullopt);
// "error: ...", an optional tip, the usage line and where to find more.
std::string error_page(const CommandSpec& spec, std::string_view path, std::string_view message,
                       std::string_view tip = {});

}  // namespace zarn::main::cli
