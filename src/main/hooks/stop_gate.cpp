#include "main/hooks/stop_gate.hpp"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdio>
#include <system_error>

#include "base/json.hpp"
#include "base/text.hpp"
#include "config/repo_config.hpp"
#include "main/hooks/context_hooks.hpp"
#include "main/hooks/hook_support.hpp"
#include "mcp_stdio/daemon_client.hpp"
#include "utils/paths.hpp"
#include "utils/zarn_dir.hpp"

namespace zarn::main::hooks {
namespace {

using namespace std::chrono_literals;

constexpr auto kDaemonWait = 8s;
constexpr std::string_view kGateSession = "internal-hook";
constexpr std::string_view kUnknownSession = "unknown";

// Diagnostics for whoever wires the hook up: standard error only, and only when asked for.
class Debug {
public:
  explicit Debug(const Environment& env) : on_(env("ZARN_GATE_DEBUG").has_value()) {}
  template <typename... Args>
  void line(fmt::format_string<Args...> format, Args&&... args) const {
    if (on_) std::fputs(fmt::format(format, std::forward<Args>(args)...).c_str(), stderr);
  }

private:
  bool on_;
};

// The session as a marker-name part; every session without an id shares "unknown".
std::string session_name(const Json& payload) {
  const Json& id = payload_member(payload, "session_id");
  return id.is_string() ? sanitize_session_id(id.get<std::string>()) : std::string(kUnknownSession);
}

std::optional<std::string> payload_task(const Json& payload) {
  const Json& path = payload_member(payload, "transcript_path");
  if (!path.is_string()) return std::nullopt;
  return first_task_text(fs::path(path.get<std::string>()));
}

// The daemon's completion report; none when no daemon answers with an object in time.
std::optional<Json> ask_daemon(const fs::path& root, const std::optional<std::string>& task) {
  Json params = Json::object();
  if (task) params["task_text"] = *task;
  try {
    Json reply = mcp_stdio::call_daemon(utils::daemon_pipe_name(root), "verify_done", kGateSession, params,
                                        kDaemonWait);
    if (reply.is_object() && !reply.empty()) return reply;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

std::vector<std::string> text_list(const Json& value) {
  std::vector<std::string> texts;
  if (!value.is_array()) return texts;
  for (const Json& element : value) {
    if (element.is_string()) texts.push_back(element.get<std::string>());
  }
  return texts;
}

// The daemon's `spec` member; all empty when it is not three lists of texts.
verify::SpecReport spec_from_value(const Json& value) {
  verify::SpecReport spec;
  if (!value.is_object()) return spec;
  const Json& forbidden = payload_member(value, "forbidden_touched");
  const Json& missing = payload_member(value, "artifacts_missing");
  const Json& unmentioned = payload_member(value, "unmentioned_changes");
  for (const Json* list : {&forbidden, &missing, &unmentioned}) {
    if (!list->is_array()) return spec;
    for (const Json& element : *list) {
      if (!element.is_string()) return spec;
    }
  }
  return {text_list(forbidden), text_list(missing), text_list(unmentioned)};
}

verify::SpecReport task_constraints(const std::optional<Json>& reply, const std::optional<std::string>& task,
                                    const fs::path& root) {
  if (reply && reply->contains("spec")) return spec_from_value((*reply)["spec"]);
  if (!task) return {};
  try {
    return verify::check_task_constraints(*task, root);
  } catch (const std::exception&) {
    return {};
  }
}

std::string tests_mode(const fs::path& root, const Environment& env) {
  if (auto mode = env("ZARN_TESTS_GATE")) return *mode;
  try {
    return config::load_repo_config(root).tests_gate;
  } catch (const std::exception&) {
    return "instruct";
  }
}

TestItems test_items(const Json& impacted_tests, const fs::path& root, const Environment& env) {
  const std::vector<UntouchedTest> tests = lookup_touched(impacted_tests);
  if (tests.empty()) return {};
  const std::string mode = tests_mode(root, env);
  if (mode == "off") return {};
  if (mode != "run") return instruct_test_items(tests);
  std::vector<std::string> runnable;
  for (const UntouchedTest& test : tests) {
    if (test.runnable) runnable.push_back(test.file);
  }
  return ran_test_items(tests, runnable.empty() ? std::vector<test_runner::TestRun>{}
                                                : test_runner::run_impacted_tests(root, runnable));
}

void write_marker(const fs::path& root, const fs::path& marker) {
  if (!utils::may_keep_zarn_files(root)) return;  // nowhere to keep it: the gate may block again
  try {
    utils::write_zarn_file(marker.parent_path().parent_path(), marker.filename().native(), "1", 0644);
  } catch (const std::exception&) {
    // The block stands; the gate may only block again at the next stop.
  }
}

void print_block(const std::string& reason) {
  const std::string line = json::compact(Json{{"decision", "block"}, {"reason", reason}}) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

void gate(const std::optional<fs::path>& workspace, const Environment& env) {
  const std::optional<fs::path> root = hook_workspace(workspace, env, std::nullopt);
  if (!root) return;
  const Debug debug(env);
  const std::optional<std::string> input = read_standard_input();
  if (!input || !text::is_valid_utf8(*input)) {
    debug.line("[gate] stdin read failed\n");
    return;
  }
  debug.line("[gate] payload bytes={}\n", input->size());
  const Json payload = Json::parse(*input, nullptr, false);  // no JSON: a null payload, read on
  if (payload_member(payload, "stop_hook_active") == true) {
    debug.line("[gate] stop_hook_active -> silent\n");
    return;
  }
  const fs::path marker = *root / ".zarn" / fmt::format("stop-gate-{}.done", session_name(payload));
  std::error_code error;
  if (fs::exists(marker, error)) {
    debug.line("[gate] marker exists -> silent\n");
    return;
  }

  const std::optional<std::string> task = payload_task(payload);
  const std::optional<Json> reply = ask_daemon(*root, task);
  const Json report = reply.value_or(Json::object());
  GateFindings findings{.spec = task_constraints(reply, task, *root)};
  findings.parse_errors = parse_error_items(payload_member(report, "parse_errors"));
  findings.broken_imports = broken_import_items(payload_member(report, "broken_imports"));
  for (std::string& item : broken_call_items(payload_member(report, "broken_calls")))
    findings.broken_imports.push_back(std::move(item));
  const Json& scope = payload_member(report, "scope");
  if (scope.is_object()) findings.out_of_scope = text_list(payload_member(scope, "out_of_scope"));
  findings.strict_scope =
      payload_member(report, "scope_gate") == "strict" || env("ZARN_SCOPE_GATE") == "strict";
  const auto count = [&](const char* key) {
    return payload_member(report, key).is_array() ? payload_member(report, key).size() : 0;
  };
  debug.line("[gate] broken={} parse={} forbidden={} missing={} root={}\n", count("broken_imports"),
             count("parse_errors"), findings.spec.forbidden_touched.size(),
             findings.spec.artifacts_missing.size(), root->string());
  findings.tests = test_items(payload_member(report, "impacted_tests"), *root, env);
  findings.dependents = format_verify_entries(payload_member(report, "dependents_pending"));

  const std::optional<std::string> reason = block_reason(findings);
  if (!reason) return;
  write_marker(*root, marker);
  print_block(*reason);
}

}  // namespace

void run_stop_gate(const std::optional<fs::path>& workspace, const Environment& env) {
  try {
    gate(workspace, env);
  } catch (const std::exception&) {
    // The agent's stop goes ahead as if no gate were installed.
  }
}

}  // namespace zarn::main::hooks
