#include "verify/task_constraints.hpp"

#include <algorithm>
#include <array>
#include <set>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "platform/fs.hpp"
#include "utils/walker/walker.hpp"
#include "verify/changed_files.hpp"
#include "verify/task_text.hpp"

namespace zarn::verify {
namespace {

constexpr std::array<std::string_view, 7> kToolFolders = {".zarn/", ".claude/", ".cursor/", ".windsurf/",
                                                          ".kilo",  ".kiro/",   ".codex/"};
constexpr std::array<std::string_view, 3> kRootAgentFiles = {"CLAUDE.md", ".mcp.json", "AGENTS.md"};
constexpr std::string_view kLockSuffix = ".lock";
constexpr size_t kMinMentionedStem = 5;
constexpr size_t kMinTokenStem = 4;
constexpr size_t kMinMentionedSegment = 5;
constexpr size_t kMinDottedToken = 5;

std::string_view file_name(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view bare(std::string_view path) {
  while (path.starts_with("./")) path.remove_prefix(2);
  return path;
}

bool contains(std::string_view haystack, std::string_view needle) {
  return haystack.find(needle) != std::string_view::npos;
}

std::vector<std::string> touched_forbidden(std::string_view task, const std::vector<std::string>& changed) {
  std::vector<std::string> touched;
  for (const std::string& candidate : forbidden_candidates(task)) {
    const std::string_view form = bare(candidate);
    for (const std::string& path : changed) {
      if (path.starts_with(form) || contains(path, "/" + std::string(form))) touched.push_back(path);
    }
  }
  std::sort(touched.begin(), touched.end());
  touched.erase(std::unique(touched.begin(), touched.end()), touched.end());
  return touched;
}

// A regular file of that name anywhere the ignore files leave visible, hidden folders included.
bool found_by_name(const fs::path& root, std::string_view name) {
  struct Found {};
  try {
    utils::walk(
        root, {.ignore_files = {".ignore"}},
        [&](const utils::WalkEntry& entry) {
          if (entry.type == platform::FileType::regular && entry.name() == name) throw Found{};
        },
        [](const Error&) {});
  } catch (const Found&) {
    return true;
  } catch (const Error&) {
    return false;
  }
  return false;
}

bool artifact_present(const fs::path& root, std::string_view artifact) {
  const std::string_view form = bare(artifact);
  const std::string_view name = file_name(artifact);
  return platform::file_info(root / form) || platform::file_info(root / name) ||
         (text::is_valid_utf8(name) && found_by_name(root, name));
}

}  // namespace

bool is_mentioned_by_task(std::string_view path, std::string_view task,
                          const std::vector<std::string>& tokens) {
  const std::string lower = text::ascii_to_lower(path);
  const std::string_view name = file_name(lower);
  const std::string_view stem = name.substr(0, name.find('.'));
  if (contains(task, name)) return true;
  if (stem.size() >= kMinMentionedStem && contains(task, stem)) return true;
  if (stem.size() >= kMinTokenStem &&
      std::any_of(tokens.begin(), tokens.end(), [&](const std::string& t) { return contains(t, stem); })) {
    return true;
  }
  std::string_view rest(lower);
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view segment = rest.substr(0, slash);
    if (segment.size() >= kMinMentionedSegment && contains(task, segment)) return true;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  return false;
}

Json SpecReport::to_value() const {
  return Json{{"forbidden_touched", forbidden_touched},
              {"artifacts_missing", artifacts_missing},
              {"unmentioned_changes", unmentioned_changes}};
}

SpecReport evaluate_task_constraints(std::string_view task, const fs::path& root,
                                     const std::vector<std::string>& changed) {
  SpecReport report;
  report.forbidden_touched = touched_forbidden(task, changed);
  for (const std::string& artifact : required_artifacts(task)) {
    if (!artifact_present(root, artifact)) report.artifacts_missing.push_back(artifact);
  }
  const std::string lower = text::ascii_to_lower(task);
  const std::vector<std::string> tokens = extract_path_tokens(task);
  for (const std::string& path : changed) {
    if (!is_incidental_change(path) && !is_mentioned_by_task(path, lower, tokens)) {
      report.unmentioned_changes.push_back(path);
    }
  }
  return report;
}

SpecReport check_task_constraints(std::string_view task, const fs::path& root) {
  const std::optional<ChangedFiles> changes = git_changed_files(root);
  return evaluate_task_constraints(task, root, changes ? changes->changed : std::vector<std::string>{});
}

bool is_incidental_change(std::string_view path) {
  const std::string_view name = file_name(path);
  if ((name.size() > kLockSuffix.size() && name.ends_with(kLockSuffix)) || name == "package-lock.json" ||
      name.starts_with('.')) {
    return true;
  }
  return std::any_of(kToolFolders.begin(), kToolFolders.end(), [&](auto f) { return path.starts_with(f); }) ||
         std::find(kRootAgentFiles.begin(), kRootAgentFiles.end(), path) != kRootAgentFiles.end();
}

std::vector<std::string> extract_path_tokens(std::string_view text) {
  std::vector<std::string> tokens;
  for (std::string_view piece : split_pieces(text, "(),;`'\"")) {
    while (!piece.empty() && (piece.back() == '.' || piece.back() == ':')) piece.remove_suffix(1);
    if (piece.empty() || piece.starts_with("http")) continue;
    if (contains(piece, "/") || (contains(piece, ".") && piece.size() >= kMinDottedToken)) {
      tokens.push_back(text::ascii_to_lower(piece));
    }
  }
  return tokens;
}

}  // namespace zarn::verify
