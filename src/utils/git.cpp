#include "utils/git.hpp"

namespace zarn::utils {

platform::Command git_command() {
  return platform::Command{.argv = {"git"}, .set_env = {{"GIT_TERMINAL_PROMPT", "0"}}};
}

}  // namespace zarn::utils
