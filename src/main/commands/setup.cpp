#include "main/commands/setup.hpp"

#include <cstdio>

namespace zarn::main::commands {

int setup(const Setup&) {
  std::fwrite(kSetupExplanation.data(), 1, kSetupExplanation.size(), stderr);
  return kSetupStatus;
}

}  // namespace zarn::main::commands
