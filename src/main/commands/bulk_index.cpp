#include "main/commands/bulk_index.hpp"

#include <fmt/core.h>

#include "multi_repo/bulk_index.hpp"

namespace zarn::main::commands {

int bulk_index(const BulkIndex& command) {
  const multi_repo::BulkIndexCounts counts =
      multi_repo::run_bulk_index(command.workspace, command.concurrency, command.force);
  fmt::print("bulk-index: {} indexed, {} skipped (done), {} failed\n", counts.indexed, counts.skipped,
             counts.failed);
  return 0;
}

}  // namespace zarn::main::commands
