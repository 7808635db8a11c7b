#include "main/commands/oversized.hpp"

#include <fmt/core.h>

#include <cstdio>

#include "config/repo_config.hpp"
#include "indexer/coverage.hpp"

namespace zarn::main::commands {

void print_oversized_skips(const std::filesystem::path& root) {
  std::optional<indexer::incremental::CoverageSummary> coverage = indexer::incremental::read_coverage(root);
  if (!coverage || coverage->skipped_oversized == 0) return;
  std::string text = fmt::format(
      "\n  ⚠ {} file(s) over max_file_size_kb = {} were NOT indexed — their symbols and callers are "
      "invisible "
      "to every query.\n",
      coverage->skipped_oversized, coverage->max_file_size_kb);
  for (const std::string& file : coverage->oversized) text += fmt::format("    - {}\n", file);
  if (coverage->skipped_oversized > coverage->oversized.size()) {
    text += fmt::format("    … +{} more (full list: .zarn/coverage.json)\n",
                        coverage->skipped_oversized - coverage->oversized.size());
  }
  text += "    " + size_cap_advice(coverage->max_file_size_kb, "them");
  std::fwrite(text.data(), 1, text.size(), stdout);
}

std::string size_cap_advice(uint64_t cap_kb, std::string_view them) {
  return cap_kb < config::kFileSizeCeilingKb
             ? fmt::format("Raise max_file_size_kb in .zarn/zarn.toml (up to {}) to include {}.\n",
                           config::kFileSizeCeilingKb, them)
             : fmt::format("No file over {} KB is indexed, whatever max_file_size_kb says.\n",
                           config::kFileSizeCeilingKb);
}

}  // namespace zarn::main::commands
