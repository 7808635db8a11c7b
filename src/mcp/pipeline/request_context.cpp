#include "mcp/pipeline/request_context.hpp"

namespace zarn::mcp::pipeline {

PipelineContext PipelineContext::for_repository(std::shared_ptr<const db::GraphDb> db,
                                                std::vector<std::string> priority_paths,
                                                std::vector<std::string> depriority_paths,
                                                std::string alias) {
  auto settings = std::make_shared<const graph::query_engine::QueryEngine>(
      graph::query_engine::QueryEngine{priority_paths, depriority_paths, db});
  PipelineContext context;
  context.alias = alias;
  context.priority_paths = std::move(priority_paths);
  context.depriority_paths = std::move(depriority_paths);
  context.repos.push_back({std::move(alias), db, settings});
  context.db = std::move(db);
  context.query_settings = std::move(settings);
  return context;
}

}  // namespace zarn::mcp::pipeline
