#pragma once
// A small index and a scripted model for the task preprocessor's tests: the model answers from a list
// (an entry of `kFail` throws instead) and records every prompt and its options.

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "db/graph_db/edges.hpp"
#include "db/graph_db/graph_db.hpp"
#include "db/graph_db/lineage.hpp"
#include "db/graph_db/node_writes.hpp"
#include "graph/query_engine/engine.hpp"
#include "llm/preprocess.hpp"
#include "support/env_override.hpp"
#include "support/log_capture.hpp"
#include "support/sandbox.hpp"

namespace zarn::prose_compress::llm::preprocess::testing {

inline const std::string kFail = "(scripted model failure)";

class ScriptedBackend : public LlmBackend {
public:
  explicit ScriptedBackend(std::vector<std::string> answers) : answers_(answers.begin(), answers.end()) {}

  std::string generate(std::string_view prompt, const GenerateOptions& options) override {
    std::lock_guard lock(mutex_);
    prompts.emplace_back(prompt);
    this->options.push_back(options);
    if (answers_.empty()) throw Error("script exhausted");
    std::string answer = std::move(answers_.front());
    answers_.pop_front();
    if (answer == kFail) throw Error("model timed out");
    return answer;
  }
  void health_check() override {}
  std::string_view name() const override { return "scripted"; }

  std::vector<std::string> prompts;
  std::vector<GenerateOptions> options;

private:
  std::mutex mutex_;
  std::deque<std::string> answers_;
};

inline db::Node symbol(std::string id, std::string name, std::string file, uint32_t start,
                       std::string type = "function") {
  db::Node node;
  node.id = std::move(id);
  node.type = std::move(type);
  node.name = name;
  node.fqn = file + "::" + name;
  node.file_path = std::move(file);
  node.start_line = start;
  node.end_line = start + 4;
  node.language = "rust";
  return node;
}

class PreprocessIndex : public ::testing::Test {
protected:
  zarn::testing::TempDir dir;
  std::shared_ptr<db::GraphDb> index =
      std::make_shared<db::GraphDb>(db::GraphDb::open(dir.path() / "index.db"));
  zarn::testing::EnvOverride headline{"ZARN_HEADLINE", std::nullopt},
      stemming{"ZARN_QUERY_STEMMING", std::nullopt};
  std::shared_ptr<ScriptedBackend> model = std::make_shared<ScriptedBackend>(std::vector<std::string>{});

  void add(const std::vector<db::Node>& nodes) {
    std::map<std::string, int64_t> files;
    for (const db::Node& node : nodes) ++files[node.file_path];
    for (const auto& [file, count] : files) {
      index->connection()
          ->prepare(
              "INSERT OR REPLACE INTO file_cache (file_path, blake3_hash, last_indexed_at, node_count) "
              "VALUES "
              "(?, 'h', 1, ?)")
          .bind_all(file, count)
          .run();
    }
    db::insert_nodes(*index, nodes);
  }
  void link(const std::string& source, const std::string& target, std::string type = "CALLS") {
    db::insert_edge(*index, db::Edge{.source_id = source, .target_id = target, .type = std::move(type)});
  }
  void script(std::vector<std::string> answers) {
    model = std::make_shared<ScriptedBackend>(std::move(answers));
  }

  PreprocessContext context(uint32_t turns = 3,
                            std::chrono::nanoseconds timeout = std::chrono::seconds(30)) const {
    return PreprocessContext{.preprocess_timeout = timeout,
                             .min_task_bytes = 10,
                             .max_agentic_turns = turns,
                             .backend = model,
                             .graph_db = index,
                             .search_db = std::make_shared<const graph::query_engine::QueryEngine>(
                                 graph::query_engine::QueryEngine{.db = index}),
                             .keyword_intent = nullptr};
  }
};

}  // namespace zarn::prose_compress::llm::preprocess::testing
