// The worker's preprocessing job calls the preprocessor through this entry.

#include "graph/query_engine/engine.hpp"
#include "llm/preprocess.hpp"

namespace zarn::prose_compress::llm::preprocess {
namespace {

// A ranked search without the configuration's path preferences, over the job's own index.
std::shared_ptr<const graph::query_engine::QueryEngine> own_engine(const worker::PreprocessRequest& request) {
  return std::make_shared<const graph::query_engine::QueryEngine>(
      graph::query_engine::QueryEngine{.db = request.graph_db});
}

}  // namespace

worker::PreprocessRunner preprocess_runner(std::shared_ptr<const graph::query_engine::QueryEngine> search,
                                           KeywordIntent keyword_intent) {
  return [search = std::move(search), keyword_intent](
             const worker::PreprocessRequest& request) -> std::optional<worker::PreprocessAnswer> {
    const PreprocessContext context{.preprocess_timeout = request.preprocess_timeout,
                                    .min_task_bytes = request.min_task_bytes,
                                    .max_agentic_turns = request.max_agentic_turns,
                                    .backend = request.backend,
                                    .graph_db = request.graph_db,
                                    .search_db = search ? search : own_engine(request),
                                    .keyword_intent = keyword_intent};
    auto result = preprocess_task(context, request.task);
    if (!result) return std::nullopt;
    return worker::PreprocessAnswer{.ctx = std::move(result->ctx), .hint = std::move(result->hint)};
  };
}

}  // namespace zarn::prose_compress::llm::preprocess
