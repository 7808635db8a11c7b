#include "main/hooks/bash_cap.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/text.hpp"
#include "main/hooks/hint_markers.hpp"
#include "main/hooks/hook_support.hpp"
#include "main/hooks/shell_words.hpp"
#include "main/hooks/skeleton_gate.hpp"
#include "platform/user.hpp"
#include "utils/words.hpp"

namespace zarn::main::hooks {
namespace {

namespace fs = std::filesystem;

// The agent's context size above which the hook keeps out of the way.
constexpr uint64_t kContextLimit = 250000;
constexpr uint64_t kDefaultCapTokens = 400;
constexpr std::string_view kDefaultExecutable = "zarn-core";
// Commands that an earlier run of this hook wrote.
constexpr std::string_view kRewrittenMarks[] = {"zarn-core cap", "zarn-core skeleton"};
// Programs after which the rest of the command runs in another folder than the hook's.
constexpr std::string_view kFolderChangers[] = {"cd", "pushd", "popd"};

struct Request {
  std::string command;
  std::string session;  // empty: none
};

std::optional<Request> shell_request(const Json& payload) {
  if (payload_member(payload, "tool_name") != "Bash") return std::nullopt;
  std::string command = payload_text(payload_member(payload, "tool_input"), "command");
  if (command.empty()) return std::nullopt;
  return Request{.command = std::move(command), .session = payload_text(payload, "session_id")};
}

std::string executable_path() {
  const std::optional<fs::path> program = platform::current_executable();
  return program ? program->string() : std::string(kDefaultExecutable);
}

uint64_t cap_tokens(const Environment& env) {
  const std::optional<std::string> value = env("ZARN_CAP_TOKENS");
  return (value ? text::parse_unsigned_decimal(*value) : std::nullopt).value_or(kDefaultCapTokens);
}

// Where the hook runs, and the repository around it (the folder itself when there is none).
struct Place {
  fs::path folder;
  fs::path root;
};

Place current_place() {
  std::error_code error;
  fs::path folder = fs::current_path(error);
  if (error) folder = ".";
  return {folder, hook_repo_root()};
}

// The file a read argument names: relative arguments from the hook's folder, as the shell resolves them.
fs::path read_target(const Place& place, const std::string& argument) {
  const fs::path path(argument);
  return (path.is_absolute() ? path : place.folder / path).lexically_normal();
}

bool changes_folder(std::string_view segment) {
  const std::vector<std::string> words = split_shell_words(segment);
  return !words.empty() && std::find(std::begin(kFolderChangers), std::end(kFolderChangers), words.front()) !=
                               std::end(kFolderChangers);
}

std::string_view leading_space(std::string_view text) {
  return text.substr(0, text.size() - text::trim_start(text).size());
}
std::string_view trailing_space(std::string_view text) {
  return text.substr(text::trim_end(text).size());
}

// The command with each qualifying whole-file read replaced by its skeleton; none when none qualifies.
// Reads after a change of folder are left alone: the hook cannot know which file they name.
std::optional<std::string> with_skeletons(const std::vector<CommandSegment>& segments, const Request& request,
                                          const Place& place, std::string_view executable) {
  std::string output;
  bool rewritten = false;
  bool moved = false;
  for (const CommandSegment& segment : segments) {
    std::string text = segment.text;
    std::optional<std::string> argument = moved ? std::nullopt : whole_file_read_target(segment.text);
    if (argument) {
      if (auto stand_in =
              qualifying_skeleton(place.root, read_target(place, *argument), *argument, request.session)) {
        if (!request.session.empty())
          write_hint_marker(place.root,
                            hint_marker(place.root, HintFolder::Read, request.session, stand_in->key_path));
        text = std::string(leading_space(segment.text)) + utils::shell_quote(executable) + " skeleton " +
               utils::shell_quote(*argument) + std::string(trailing_space(segment.text));
        rewritten = true;
      }
    }
    moved = moved || changes_folder(segment.text);
    output += text;
    output += segment.operator_;
  }
  if (!rewritten) return std::nullopt;
  return output;
}

// A read of a file whose skeleton this session already had: the agent now wants the whole text.
bool rereads_a_skeleton(const std::vector<CommandSegment>& segments, const Request& request,
                        const Place& place) {
  if (request.session.empty()) return false;
  for (const CommandSegment& segment : segments) {
    std::optional<std::string> argument = whole_file_read_target(segment.text);
    if (!argument) continue;
    const std::string key = hint_key_path(place.root, read_target(place, *argument), *argument);
    if (hint_marker_exists(hint_marker(place.root, HintFolder::Read, request.session, key))) return true;
  }
  return false;
}

std::optional<std::string> rewritten_command(const Request& request, const Environment& env) {
  for (std::string_view mark : kRewrittenMarks) {
    if (request.command.find(mark) != std::string::npos) return std::nullopt;
  }
  const std::string executable = executable_path();
  const auto segments = split_command_segments(request.command);
  const bool reads_a_file =
      segments && std::any_of(segments->begin(), segments->end(), [](const CommandSegment& s) {
        return whole_file_read_target(s.text).has_value();
      });
  if (reads_a_file) {
    const Place place = current_place();
    if (auto substituted = with_skeletons(*segments, request, place, executable)) return substituted;
    if (rereads_a_skeleton(*segments, request, place)) return std::nullopt;
  }
  return capped_command(request.command, executable, cap_tokens(env));
}

}  // namespace

void run_bash_cap(std::string_view protocol, const Environment& env) {
  try {
    const std::optional<std::string> input = read_standard_input();
    if (!input || !text::is_valid_utf8(*input)) return;
    const Json payload = Json::parse(*input, nullptr, false);
    const std::optional<Request> request = shell_request(payload);
    if (!request || context_gate_exceeded(payload, kContextLimit, env)) return;
    if (auto command = rewritten_command(*request, env))
      pretool_hook_response(protocol, Json{{"command", *command}});
  } catch (const std::exception&) {
    // The agent's command runs as it was written.
  }
}

}  // namespace zarn::main::hooks
