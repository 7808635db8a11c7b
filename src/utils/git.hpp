#pragma once
// The one way zarn starts git: the program `git` from the search path, with terminal prompts off so that a
// repository that wants credentials fails instead of waiting on a terminal nobody watches. Callers add the
// arguments and the working folder, then run it with `platform::run`. Any thread.

#include "platform/process.hpp"

namespace zarn::utils {

platform::Command git_command();

}  // namespace zarn::utils
