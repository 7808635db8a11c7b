// The agent's completion check over the working tree's change set. An identical request on an unchanged
// tree repeats the earlier verdict without running again. With the task's text, the answer also says what
// the task forbids or promises and which changed files lie inside the task's region.

#include <chrono>

#include "base/json.hpp"
#include "config/repo_config.hpp"
#include "llm/worker.hpp"
#include "socket_server/tools/completion/completion.hpp"
#include "socket_server/tools/tools.hpp"
#include "test_runner/discovery.hpp"
#include "verify/doc_drift.hpp"
#include "verify/run_verify_done.hpp"
#include "verify/task_constraints.hpp"

namespace zarn::socket_server::tools {
namespace {

constexpr std::chrono::seconds kConstraintModelWait{15};

verify::LaterPhases later_phases(const db::GraphDb& db) {
  return {.impacted_tests =
              [](const verify::TestsPhaseInput& in) {
                return verify::find_impacted_tests(in.root, in.dependents_pending, in.dependents_updated,
                                                   in.changed_files);
              },
          .docs_drift =
              [&db](const fs::path& root, const verify::RemovedSymbols& removed) {
                return verify::check_docs_drift(root, db, removed);
              }};
}

std::string scope_gate(const fs::path& root) {
  try {
    return config::load_repo_config(root).scope_gate;
  } catch (const std::exception&) {
    return "advisory";
  }
}

void add_task_sections(Json& answer, const ConnectionState& state, const std::string& task,
                       const std::vector<std::string>& changed) {
  const ServedRepo& primary = state.primary();
  verify::SpecReport spec = verify::evaluate_task_constraints(task, primary.root, changed);
  if (state.llm) {
    const prose_compress::llm::worker::Reply reply =
        prose_compress::llm::worker::extract_constraints(*state.llm, task, kConstraintModelWait);
    if (reply) completion::apply_model_constraints(spec, *reply, task, primary.root, changed);
  }
  answer["spec"] = spec.to_value();
  answer["scope"] = completion::task_scope(*primary.db, task, changed).to_value();
  answer["scope_gate"] = scope_gate(primary.root);
}

}  // namespace

Json handle_verify_done(const ConnectionState& state, const Json& params, const std::optional<std::string>&) {
  const ServedRepo& primary = state.primary();
  std::optional<std::string> task;
  if (params.is_object()) {
    if (auto it = params.find("task_text"); it != params.end() && it->is_string())
      task = it->get<std::string>();
  }
  const std::optional<verify::ChangedFiles> changes = verify::git_changed_files(primary.root);
  const std::vector<std::string> changed = changes ? changes->changed : std::vector<std::string>{};
  std::optional<std::string> fingerprint;
  if (changes) fingerprint = completion::files_fingerprint(primary.root, changed);
  const std::string key = primary.root.string() + "|" + task.value_or("");
  if (fingerprint) {
    if (std::optional<Json> repeat = completion::repeat_answer(key, *fingerprint)) return *repeat;
  }

  Json answer = verify::report_to_value(
      verify::run_verify_done(changes, *primary.db, primary.root, later_phases(*primary.db)));
  if (task) add_task_sections(answer, state, *task, changed);
  if (fingerprint) completion::store_answer(key, *fingerprint, answer);
  return answer;
}

}  // namespace zarn::socket_server::tools
