#include "main/commands/merge_driver.hpp"

#include "git/merge_driver.hpp"

namespace zarn::main::commands {

void merge_driver(const MergeDriver& command) {
  git::merge_driver::run(command.base, command.ours, command.theirs);
}

}  // namespace zarn::main::commands
