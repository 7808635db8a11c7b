#pragma once
// What one pipeline run is given beside its request: the repositories to query, each with its index and
// path preferences, the primary repository's root and what its indexer wrote about coverage, the V-REF store
// of the compact output, and the per-user model settings. The request handler fills it in before the run;
// the run then owns it and only reads it, on its own thread.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/llm_config.hpp"
#include "db/graph_db/graph_db.hpp"
#include "graph/query_engine/engine.hpp"
#include "ir/vref.hpp"
#include "mcp/pipeline/notes.hpp"

namespace zarn::prose_compress::llm::worker {
struct LlmWorker;
}

namespace zarn::mcp::pipeline {

// One repository a run queries.
struct QueryRepo {
  std::string alias;
  std::shared_ptr<const db::GraphDb> db;
  std::shared_ptr<const graph::query_engine::QueryEngine> settings;  // over `db`, never null
};

struct PipelineContext {
  std::vector<UnparsedGroup> unparsed_files;   // of the primary repository, at most four groups
  std::vector<OversizedRecord> skipped_files;  // one record per served repository with oversized files
  std::vector<LanguageCallGap> manifest_languages;
  std::string alias;  // of `db`
  std::vector<std::string> priority_paths;
  std::vector<std::string> depriority_paths;
  std::vector<QueryRepo> repos;  // in selection order; the first is `db`'s
  std::optional<std::string> manifest_version;
  std::optional<std::filesystem::path> root;  // of the primary repository
  std::optional<config::LlmConfig> llm_config;
  // The daemon's model worker; none: the run asks no model.
  std::shared_ptr<const prose_compress::llm::worker::LlmWorker> llm;
  std::shared_ptr<const db::GraphDb> db;                                   // of the first selected repository
  std::shared_ptr<const graph::query_engine::QueryEngine> query_settings;  // the first repos entry's
  std::shared_ptr<ir::vref::VrefCache> v2_cache;                           // none: no markers are written

  // A context over one repository: one repos entry of `db` and a new settings record; everything else empty.
  static PipelineContext for_repository(std::shared_ptr<const db::GraphDb> db,
                                        std::vector<std::string> priority_paths,
                                        std::vector<std::string> depriority_paths, std::string alias);
};

}  // namespace zarn::mcp::pipeline
