#include "support/zarn_run.hpp"

namespace zarn::testing {

ZarnResult zarn_run(const ZarnRun& run) {
  platform::Command command{{ZARN_CORE_BINARY}, run.cwd, run.env, {}};
  command.argv.insert(command.argv.end(), run.args.begin(), run.args.end());
  platform::ProcessResult result = platform::run(command, {.input = run.input, .timeout = run.timeout});
  return ZarnResult{result.exit_code.value_or(-1), std::move(result.out), std::move(result.err)};
}

}  // namespace zarn::testing
