#pragma once
// The task preprocessor: turns an agent's task into a short pointer into the code, a "ctx:" line naming
// files and symbols that the index confirms and an optional "hint:" line, which the context pipeline puts
// before its capsule. Cheap tests turn away small talk; a small model then classifies the task, names its
// intent and, when the ranked search alone is not enough, walks the code graph for a few turns. Nothing the
// model names reaches the agent unless the index knows it. Runs on a worker job's thread; several calls may
// run at once, since the back end and the index handles are shared read-only.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "llm/llm_backend.hpp"
#include "llm/worker.hpp"

namespace zarn::graph::query_engine {
struct QueryEngine;
}

namespace zarn::prose_compress::llm::preprocess {

// The intent a task's keywords give, one of "debug", "refactor", "modify", "explore"; the context pipeline
// owns the keyword lists and hands its classifier in.
using KeywordIntent = std::string_view (*)(std::string_view task);

// Lent to `preprocess_task` for one call.
struct PreprocessContext {
  std::chrono::nanoseconds preprocess_timeout{0};  // the whole agentic loop's deadline
  size_t min_task_bytes = 0;
  uint32_t max_agentic_turns = 0;
  SharedBackend backend;
  std::shared_ptr<const db::GraphDb> graph_db;  // reference checks and the index tools
  // The ranked search and the impact report; over the same index as `graph_db`.
  std::shared_ptr<const graph::query_engine::QueryEngine> search_db;
  KeywordIntent keyword_intent = nullptr;  // none: "explore"
};

struct PreprocessResult {
  std::string ctx;   // begins "ctx:"
  std::string hint;  // begins "hint:", or empty
};

// Never fails: every failure inside, logged, is no answer.
std::optional<PreprocessResult> preprocess_task(const PreprocessContext& context, std::string_view task);

// The entry of the worker's preprocessing job: a context built from the job's request, with the ranked
// search of `search` (whose index must be the worker's) and the pipeline's keyword classifier.
worker::PreprocessRunner preprocess_runner(std::shared_ptr<const graph::query_engine::QueryEngine> search,
                                           KeywordIntent keyword_intent);

// The pieces of `text` between separators (Unicode white space, "," and "."), as written, that are at least
// 4 bytes long and not stop words.
std::vector<std::string_view> preprocess_word_iter(std::string_view text);

}  // namespace zarn::prose_compress::llm::preprocess
