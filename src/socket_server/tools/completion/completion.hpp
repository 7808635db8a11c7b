#pragma once
// The parts of `verify_done` beyond the completion check itself: the cache that repeats an answer while
// the working tree stays as it was, the task's scope over the index graph, and the constraints the model
// reads from the task. Any thread; the cache locks itself, held only to look up or store.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json_fwd.hpp"

namespace zarn::db {
class GraphDb;
}
namespace zarn::verify {
struct SpecReport;
}

namespace zarn::socket_server::tools::completion {

namespace fs = std::filesystem;

// "path:mtime_ms:size;" for each changed file in order, read below `root`; 0 for what cannot be read.
std::string files_fingerprint(const fs::path& root, const std::vector<std::string>& changed);

// The stored answer under `key`, marked as a repeat, when its fingerprint is `fingerprint`.
std::optional<Json> repeat_answer(const std::string& key, const std::string& fingerprint);
// Stores a fresh answer, replacing the key's entry; the oldest entries go beyond a fixed number.
void store_answer(const std::string& key, const std::string& fingerprint, const Json& answer);
void clear_answers();  // for tests

struct TaskScope {
  std::vector<std::string> anchors;  // indexed files the task names, in discovery order
  std::vector<std::pair<std::string, std::string>> in_scope;  // (file, reason)
  std::vector<std::string> out_of_scope;

  Json to_value() const;
};

// The changed files sorted by how the task reaches them: named, linked by the graph to what it names, or
// outside. Index failures narrow the scope, never fail it.
TaskScope task_scope(const db::GraphDb& db, std::string_view task, const std::vector<std::string>& changed);

// The path-like words of the task that anchor its scope, lower-cased, in order.
std::vector<std::string> scope_tokens(std::string_view task);

// Adds the model's FORBID and CREATE lines that the task text bears out to `spec`.
void apply_model_constraints(verify::SpecReport& spec, std::string_view answer, std::string_view task,
                             const fs::path& root, const std::vector<std::string>& changed);

}  // namespace zarn::socket_server::tools::completion
