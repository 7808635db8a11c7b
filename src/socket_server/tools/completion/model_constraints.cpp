// The model's reading of a task's constraints, one "FORBID <path>" or "CREATE <path>" a line. A line counts
// only when the task itself names its path, so that the model cannot invent a constraint.

#include <algorithm>
#include <cstdio>

#include "base/text.hpp"
#include "platform/fs.hpp"
#include "platform/system.hpp"
#include "socket_server/tools/completion/completion.hpp"
#include "verify/task_constraints.hpp"

namespace zarn::socket_server::tools::completion {
namespace {

constexpr std::string_view kForbid = "FORBID ";
constexpr std::string_view kCreate = "CREATE ";
constexpr size_t kMinLine = 7;
constexpr size_t kMinPath = 3;
constexpr std::string_view kTurnMarkers[] = {"<end_of_turn>", "<start_of_turn>model"};
constexpr std::string_view kQuotes = "\"'`";

void erase_all(std::string& text, std::string_view what) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
    text.erase(at, what.size());
}

std::string_view without_leading_dot_slash(std::string_view path) {
  while (path.starts_with("./")) path.remove_prefix(2);
  return path;
}

void append_once(std::vector<std::string>& list, std::string_view item) {
  if (std::find(list.begin(), list.end(), item) == list.end()) list.emplace_back(item);
}

void trace_raw(std::string_view answer) {
  if (!platform::get_env("ZARN_SPEC_DEBUG")) return;
  std::string line;
  for (char c : answer) line += c == '\n' ? std::string(" | ") : std::string(1, c);
  std::fprintf(stderr, "[t10-raw] %s\n", line.c_str());
}

bool artifact_present(const fs::path& root, std::string_view path) {
  const std::string_view bare = without_leading_dot_slash(path);
  const std::string_view name =
      path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  return platform::file_info(root / bare) || (!name.empty() && platform::file_info(root / name));
}

}  // namespace

void apply_model_constraints(verify::SpecReport& spec, std::string_view answer, std::string_view task,
                             const fs::path& root, const std::vector<std::string>& changed) {
  trace_raw(answer);
  const std::string lower_task = text::ascii_to_lower(task);
  std::vector<std::string> seen;
  size_t start = 0;
  while (start <= answer.size()) {
    const size_t end = std::min(answer.find('\n', start), answer.size());
    std::string line(answer.substr(start, end - start));
    start = end + 1;
    if (line.ends_with('\r')) line.pop_back();
    for (std::string_view marker : kTurnMarkers) erase_all(line, marker);
    line = std::string(text::trim(line));
    if (std::find(seen.begin(), seen.end(), line) != seen.end()) continue;
    seen.push_back(line);
    const bool forbid = line.starts_with(kForbid);
    if (line.size() < kMinLine || (!forbid && !line.starts_with(kCreate))) continue;
    std::string_view path = text::trim(std::string_view(line).substr(kForbid.size()));
    while (!path.empty() && kQuotes.find(path.front()) != std::string_view::npos) path.remove_prefix(1);
    while (!path.empty() && kQuotes.find(path.back()) != std::string_view::npos) path.remove_suffix(1);
    if (path.size() < kMinPath || lower_task.find(text::ascii_to_lower(path)) == std::string::npos) continue;
    if (!forbid) {
      if (!artifact_present(root, path)) append_once(spec.artifacts_missing, path);
      continue;
    }
    std::string_view folder = without_leading_dot_slash(path);
    while (folder.ends_with('/')) folder.remove_suffix(1);
    if (folder.empty()) continue;
    for (const std::string& changed_path : changed) {
      if (changed_path.starts_with(folder) ||
          changed_path.find("/" + std::string(folder)) != std::string::npos) {
        append_once(spec.forbidden_touched, changed_path);
      }
    }
  }
  std::sort(spec.forbidden_touched.begin(), spec.forbidden_touched.end());
  spec.forbidden_touched.erase(std::unique(spec.forbidden_touched.begin(), spec.forbidden_touched.end()),
                               spec.forbidden_touched.end());
}

}  // namespace zarn::socket_server::tools::completion
