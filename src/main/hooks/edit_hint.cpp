#include "main/hooks/edit_hint.hpp"

#include <fmt/core.h>
#include <nlohmann/json.hpp>

#include <exception>
#include <limits>
#include <vector>

#include "base/error.hpp"
#include "base/text.hpp"
#include "main/hooks/hint_markers.hpp"
#include "main/hooks/hook_support.hpp"
#include "main/hooks/shell_words.hpp"
#include "main/hooks/skeleton_gate.hpp"
#include "mcp_stdio/daemon_client.hpp"
#include "protocol/client.hpp"
#include "utils/paths.hpp"

namespace zarn::main::hooks {
namespace {

constexpr size_t kShownDependents = 4;
constexpr size_t kShownTests = 3;

// The file the tool changed, as the payload names it; empty when the tool changes none we follow.
std::string changed_file(const Json& payload, const Environment& env) {
  const std::string tool = payload_text(payload, "tool_name");
  const Json& input = payload_member(payload, "tool_input");
  if (tool == "Edit" || tool == "Write" || tool == "NotebookEdit") return payload_text(input, "file_path");
  if (tool != "Bash" || env("ZARN_EDIT_HINT_BASH") != "1") return {};
  return bash_write_targets(payload_text(input, "command")).value_or("");
}

const Json& list_member(const Json& result, std::string_view key) {
  static const Json empty = Json::array();
  const Json& member = payload_member(result, key);
  return member.is_array() ? member : empty;
}

std::optional<int64_t> signed_line(const Json& line) {
  if (line.is_number_unsigned()) {
    const uint64_t value = line.get<uint64_t>();
    if (value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) return std::nullopt;
    return static_cast<int64_t>(value);
  }
  if (line.is_number_integer()) return line.get<int64_t>();
  return std::nullopt;
}

// "<file>:<line>", or "<file>" for an entry without a line; none for an entry without a file.
std::optional<std::string> dependent_entry(const Json& dependent) {
  const Json& file = payload_member(dependent, "file");
  if (!file.is_string()) return std::nullopt;
  const auto line = signed_line(payload_member(dependent, "line"));
  return line ? fmt::format("{}:{}", file.get<std::string>(), *line) : file.get<std::string>();
}

}  // namespace

std::optional<std::string> edit_hint_text(std::string_view key_path, const Json& dependents_result) {
  const Json& dependents = list_member(dependents_result, "dependents");
  const Json& tests = list_member(dependents_result, "tests");

  std::vector<std::string> entries;
  for (size_t i = 0; i < dependents.size() && i < kShownDependents; ++i) {
    if (auto entry = dependent_entry(dependents[i])) entries.push_back(std::move(*entry));
  }
  std::vector<std::string> test_files;
  for (size_t i = 0; i < tests.size() && i < kShownTests; ++i) {
    if (tests[i].is_string()) test_files.push_back(tests[i].get<std::string>());
  }

  std::vector<std::string> parts;
  if (!entries.empty()) {
    const size_t more = dependents.size() - entries.size();
    parts.push_back(fmt::format("references {}: {}{}", key_path, text::join(entries, ", "),
                                more > 0 ? fmt::format(" (+{} more)", more) : ""));
  }
  if (!test_files.empty()) parts.push_back("tests covering it: " + text::join(test_files, ", "));
  if (parts.empty()) return std::nullopt;
  return "zarn: " + text::join(parts, " | ") + " — verify these still hold before you finish.";
}

std::optional<std::string> edit_hint_message(const Json& payload, const fs::path& root,
                                             const Environment& env) {
  const std::string file = changed_file(payload, env);
  if (file.empty()) return std::nullopt;
  const std::string key_path = hint_key_path(root, file, file);

  const std::string session = payload_text(payload, "session_id");
  if (!session.empty()) {
    const fs::path marker = hint_marker(root, HintFolder::Edit, session, key_path);
    if (hint_marker_exists(marker)) return std::nullopt;
    write_hint_marker(root, marker);
  }

  // The probe finds a missing daemon at once; the call itself may then take the tool's whole deadline.
  const fs::path pipe = utils::daemon_pipe_name(root);
  if (!protocol::daemon_reachable(pipe)) return std::nullopt;
  try {
    return edit_hint_text(
        key_path, mcp_stdio::call_daemon_new_session(pipe, "file_dependents", Json{{"file_path", key_path}}));
  } catch (const Error&) {
    return std::nullopt;
  }
}

int edit_hint(const Environment& env) {
  try {
    const auto payload = read_hook_payload();
    if (!payload) return 0;
    if (auto message = edit_hint_message(*payload, hook_repo_root(), env))
      hook_context_answer("PostToolUse", *message);
  } catch (const std::exception&) {
  }
  return 0;
}

}  // namespace zarn::main::hooks
