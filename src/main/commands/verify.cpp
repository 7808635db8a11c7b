#include "main/commands/verify.hpp"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "base/error.hpp"
#include "base/json.hpp"
#include "db/graph_db/graph_db.hpp"
#include "main/commands/query_support.hpp"
#include "main/commands/verify_report.hpp"
#include "platform/fs.hpp"
#include "test_runner/discovery.hpp"
#include "utils/paths.hpp"
#include "utils/read_file.hpp"
#include "utils/zarn_dir.hpp"
#include "verify/doc_drift.hpp"
#include "verify/run_verify_done.hpp"
#include "verify/task_constraints.hpp"

namespace zarn::main::commands {
namespace {

namespace fs = std::filesystem;

constexpr int kViolation = 2;
constexpr std::string_view kNoIndex = "No index found. Run `zarn init` first.";
constexpr std::string_view kUnavailablePrefix = "verification unavailable";

void print(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

bool has_violation(const verify::VerifyReport& report, const std::optional<verify::SpecReport>& spec) {
  return !report.parse_errors.empty() || !report.broken_imports.empty() || !report.broken_calls.empty() ||
         (spec && (!spec->forbidden_touched.empty() || !spec->artifacts_missing.empty()));
}

std::optional<verify::SpecReport> task_constraints(const Verify& command, const fs::path& root) {
  if (!command.task_file) return std::nullopt;
  std::string task;
  try {
    task = utils::read_utf8_file(*command.task_file);
  } catch (Error& e) {
    if (command.gate) throw std::move(e).context("Cannot read the task file; the gate cannot judge the task");
    return std::nullopt;
  }
  return verify::check_task_constraints(task, root);
}

}  // namespace

int verify(const Verify& command) {
  const fs::path root = working_root();
  const fs::path db_path = utils::zarn_file(root, "index.db");  // refused before a look through a link
  if (!platform::file_info(db_path)) {
    if (command.gate) throw Error(std::string(kNoIndex)).context("The gate has no index to verify against");
    print(std::string(kNoIndex) + "\n");
    return 0;
  }
  const db::GraphDb db = db::GraphDb::open(db_path);
  const verify::LaterPhases phases{.impacted_tests =
                                       [](const verify::TestsPhaseInput& in) {
                                         return verify::find_impacted_tests(in.root, in.dependents_pending,
                                                                            in.dependents_updated,
                                                                            in.changed_files);
                                       },
                                   .docs_drift =
                                       [&db](const fs::path& at, const verify::RemovedSymbols& removed) {
                                         return verify::check_docs_drift(at, db, removed);
                                       }};
  const verify::VerifyReport report =
      verify::run_verify_done(verify::git_changed_files(root), db, root, phases);
  if (command.gate && report.summary.starts_with(kUnavailablePrefix)) {
    throw Error(report.summary).context("The gate has no change set to verify");
  }
  const std::optional<verify::SpecReport> spec = task_constraints(command, root);
  std::optional<TestRuns> runs;
  if (command.run_tests) {
    std::vector<std::string> files;
    for (const auto& test : report.impacted_tests) files.push_back(test.file);
    runs = test_runner::run_impacted_tests(root, files);
  }
  const bool violation =
      has_violation(report, spec) ||
      (runs && std::any_of(runs->begin(), runs->end(),
                           [](const test_runner::TestRun& run) { return run.passed == false; }));
  if (command.json) {
    Json value = verify::report_to_value(report);
    if (spec) value["spec"] = spec->to_value();
    if (runs) {
      Json list = Json::array();
      for (const auto& run : *runs) list.push_back(Json::parse(test_runner::to_json(run).dump()));
      value["test_runs"] = std::move(list);
    }
    if (command.gate) value["gate"] = Json{{"violations", violation}};
    print(json::pretty(value));
  } else {
    print(render_verify_report(report, spec, runs));
  }
  return command.gate && violation ? kViolation : 0;
}

}  // namespace zarn::main::commands
