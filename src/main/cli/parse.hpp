#pragma once
// Matches the process's arguments against the definition (table.hpp) and fills the `Cli` record. Anything
// else is an `Exit`: a help or version page on standard output with status 0, or an error report on
// standard error with status 2. Pure: it prints nothing and reads the environment through `env` only.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "main/cli/record.hpp"
#include "main/environment.hpp"

namespace zarn::main::cli {

struct Exit {
  int status = 0;
  std::string out;  // for standard output
  std::string err;  // for standard error
};

// `args` leaves out the program's own name. Rules beyond the definition:
// - options have long names only; `--name VALUE` or `--name=VALUE`; a next word that begins with "-"
//   (other than "-" alone) is never taken as a value; flags take none;
// - a single-value option or a flag given twice is an error; `--` ends the options;
// - names are matched exactly, never as abbreviations; a close name is offered as a tip.
// Help pages are fitted to `help_width` columns when it is given.
std::variant<Cli, Exit> parse(std::span<const std::string_view> args, const Environment& env,
                              std::optional<size_t> help_width = std::nullopt);

}  // namespace zarn::main::cli
