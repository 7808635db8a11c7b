#include "socket_server/query/pipeline_context.hpp"

#include "config/llm_config.hpp"
#include "indexer/coverage.hpp"

namespace zarn::socket_server {

namespace pipeline = mcp::pipeline;

std::vector<pipeline::OversizedRecord> load_repo_skip_lists(const std::vector<ServedRepo>& repos) {
  std::vector<pipeline::OversizedRecord> records;
  for (const ServedRepo& repo : repos) {
    std::optional<indexer::incremental::CoverageSummary> coverage =
        indexer::incremental::read_coverage(repo.root);
    if (coverage && coverage->skipped_oversized > 0) records.push_back({repo.alias, std::move(*coverage)});
  }
  return records;
}

pipeline::PipelineContext new_request_context(const ConnectionState& state, const ServedRepo& selected) {
  const ServedRepo& primary = state.primary();
  pipeline::PipelineContext context = pipeline::PipelineContext::for_repository(
      selected.db, state.priority_paths, state.depriority_paths, selected.alias);
  context.root = primary.root;
  context.unparsed_files = pipeline::unparsed_code_files(primary.root);
  context.skipped_files = load_repo_skip_lists(state.repos);
  context.manifest_version = pipeline::manifest_version_mismatch(primary.root);
  context.manifest_languages = pipeline::manifest_language_counts(primary.root);
  context.v2_cache = state.v2_cache;
  if (state.llm) {
    context.llm_config = config::load_llm_config();
    context.llm = state.llm;
  }
  return context;
}

}  // namespace zarn::socket_server
