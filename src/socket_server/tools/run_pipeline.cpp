#include "base/error.hpp"
#include "base/json.hpp"
#include "mcp/pipeline/run.hpp"
#include "socket_server/query/pipeline_context.hpp"
#include "socket_server/tools/tools.hpp"

namespace zarn::socket_server::tools {

namespace pipeline = mcp::pipeline;

Json handle_run_pipeline(const ConnectionState& state, const Json& params,
                         const std::optional<std::string>& session_id) {
  pipeline::PipelineRequest request = pipeline::PipelineRequest::deserialize(params);
  if (!request.session_id) request.session_id = session_id;
  if (!request.output_mode && state.output_mode != kLegacyOutputMode) request.output_mode = state.output_mode;
  const std::vector<ServedRepo> selected = repo_dbs_for_filter(state, request.repos);
  pipeline::PipelineContext context = new_request_context(state, selected.front());
  // Every selected repository is queried; a streamed run keeps only the first.
  context.repos.clear();
  for (const ServedRepo& repo : selected) {
    context.repos.push_back(
        {repo.alias, repo.db,
         std::make_shared<const graph::query_engine::QueryEngine>(
             graph::query_engine::QueryEngine{state.priority_paths, state.depriority_paths, repo.db})});
  }
  context.query_settings = context.repos.front().settings;
  return pipeline::pipeline_result_to_value(pipeline::run_pipeline(context, request));
}

}  // namespace zarn::socket_server::tools
