#include "indexer/walk.hpp"

#include <algorithm>
#include <span>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "config/path_filters.hpp"
#include "config/repo_config.hpp"
#include "indexer/file_hash.hpp"
#include "indexer/walk_tables.hpp"
#include "parser/language.hpp"
#include "utils/path_components.hpp"
#include "utils/paths.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::incremental";
constexpr uint64_t kKibibyte = 1024;

bool contains_any(std::string_view text, std::span<const std::string_view> segments) {
  return std::any_of(segments.begin(), segments.end(), [text](std::string_view segment) {
    return text.find(segment) != std::string_view::npos;
  });
}

// ".claude.bak", ".cursor-old", ".vscode-backup-2": a copy of an agent's folder, not the folder itself.
bool is_agent_backup(std::string_view name) {
  for (std::string_view agent : AGENT_FOLDER_NAMES) {
    if (name.size() <= agent.size() || !name.starts_with(agent)) continue;
    std::string_view rest = name.substr(agent.size());
    for (std::string_view mark : AGENT_BACKUP_MARKS) {
      if (rest.starts_with(mark)) return true;
    }
  }
  return false;
}

bool is_pruned(const utils::WalkEntry& entry, const utils::BuildFolders& build) {
  if (!entry.is_folder()) return false;
  if (utils::has_git_dir(entry.full_path, entry.depth)) return true;  // a nested checkout
  // Below these nothing is listed or counted, so the walk need not go there at all.
  if (contains_any("/" + entry.path + "/", UNPARSED_SKIP_SEGMENTS)) return true;
  if (utils::is_build_output_name(entry.name()) && build.skips(entry.path + "/")) return true;
  if (!text::is_valid_utf8(entry.name())) return false;
  const std::string name = text::ascii_to_lower(entry.name());
  return std::any_of(BACKUP_FOLDER_SUFFIXES, std::end(BACKUP_FOLDER_SUFFIXES),
                     [&name](std::string_view suffix) { return name.ends_with(suffix); }) ||
         is_agent_backup(name);
}

// The part of the name after its last dot; none for a name whose only dot comes first.
std::optional<std::string> unparsed_extension(std::string_view name) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return std::nullopt;
  std::string_view extension = name.substr(dot + 1);
  if (!text::is_valid_utf8(extension)) return std::nullopt;
  std::string lower = text::ascii_to_lower(extension);
  if (std::find(std::begin(UNPARSED_EXTENSIONS), std::end(UNPARSED_EXTENSIONS), lower) ==
      std::end(UNPARSED_EXTENSIONS)) {
    return std::nullopt;
  }
  return lower;
}

class WorkspaceCollector {
public:
  explicit WorkspaceCollector(const fs::path& root, const utils::BuildFolders& build) : build_(build) {
    try {
      config::ZarnConfig config = config::load_repo_config(root);
      walk_.max_file_size_kb = config.file_size_cap_kb();
      limit_ = config.max_file_size_bytes();
      excludes_ = config::exclude_pattern_globset(config.exclude_patterns);
    } catch (const Error&) {  // defaults, without a word
    }
  }

  void add(const utils::WalkEntry& entry) {
    if (!entry.info || !entry.info->is_regular()) return;
    if (!parser::detect_language(entry.path)) return count_unparsed(entry);
    if (has_skip_segment(entry.path, build_)) return;
    if (excludes_ && excludes_->matches(entry.path)) {
      log::debug(kLogTarget, "exclude_patterns excluded from walk: {}", entry.path);
      return;
    }
    const std::string shown = entry.full_path.generic_string();
    const uint64_t size_kb = entry.info->size / kKibibyte;
    if (is_minified_asset(entry.path)) {
      log::info(kLogTarget, "index skip (minified asset): {}", shown);
      walk_.skipped.push_back({entry.path, "minified", size_kb});
    } else if (entry.info->size > limit_) {
      log::info(kLogTarget, "index skip ({} KB > max_file_size_kb {}): {}", size_kb, walk_.max_file_size_kb,
                shown);
      walk_.skipped.push_back({entry.path, "oversized", size_kb});
    } else {
      walk_.files.push_back(entry.full_path);
    }
  }

  void error(const Error& e) {
    log::warn(kLogTarget, "Walk error: {}", e.what());
    ++walk_.walk_errors;
  }

  WorkspaceWalk take() && { return std::move(walk_); }

private:
  void count_unparsed(const utils::WalkEntry& entry) {
    std::optional<std::string> extension = unparsed_extension(entry.name());
    if (!extension) return;
    ++walk_.unparsed_counts[*extension];
    std::vector<std::string>& samples = walk_.unparsed_samples[*extension];
    if (samples.size() < kUnparsedSamplesPerExtension) samples.push_back(entry.path);
  }

  const utils::BuildFolders& build_;
  WorkspaceWalk walk_;
  uint64_t limit_ = kDefaultMaxFileSizeKb * kKibibyte;
  std::optional<utils::GlobSet> excludes_;
};

}  // namespace

utils::WalkOptions workspace_walk_options(const utils::BuildFolders& build) {
  return {.git_ignores = true,
          .ignore_files = {".ignore", ".zarn_ignore", ".zarnignore"},
          .prune = [&build](const utils::WalkEntry& entry) { return is_pruned(entry, build); }};
}

bool has_skip_segment(std::string_view relative, const utils::BuildFolders& build) {
  return contains_any("/" + std::string(relative), SKIP_PATH_SEGMENTS) || build.skips(relative);
}

WorkspaceWalk walk_workspace(const fs::path& root) {
  const utils::BuildFolders build(root);
  WorkspaceCollector collector(root, build);
  try {
    utils::walk(
        root, workspace_walk_options(build), [&](const utils::WalkEntry& entry) { collector.add(entry); },
        [&](const Error& e) { collector.error(e); });
  } catch (Error& e) {
    throw std::move(e).context(
        fmt::format("workspace root is not readable ({}) — refusing to walk; check filesystem permissions "
                    "(macOS: Privacy & "
                    "Security → Full Disk Access / removable-volume access) and that the volume is mounted",
                    root.string()));
  }
  return std::move(collector).take();
}

std::vector<fs::path> list_workspace_files(const fs::path& root) {
  return walk_workspace(root).files;
}

std::vector<fs::path> collect_workspace_files(const fs::path& root, const fs::path& folder) {
  const utils::BuildFolders build(root);
  const utils::WalkOptions options = workspace_walk_options(build);
  std::string lead;
  if (!utils::same_components(folder, root)) {
    std::optional<utils::WalkEntry> entry = utils::walk_entry(root, folder, options);
    if (!entry || !entry->is_folder() || has_skip_segment(entry->path + "/", build)) return {};
    lead = entry->path + "/";
  }
  WorkspaceCollector collector(root, build);
  utils::walk(
      folder, options,
      [&](const utils::WalkEntry& entry) {
        utils::WalkEntry below_root = entry;
        below_root.path = lead + entry.path;
        collector.add(below_root);
      },
      [&](const Error& e) { collector.error(e); });
  return std::move(collector).take().files;
}

bool is_walkable_file(const fs::path& root, const fs::path& path) {
  const utils::BuildFolders build(root);
  std::optional<utils::WalkEntry> entry = utils::walk_entry(root, path, workspace_walk_options(build));
  return entry && entry->info && entry->info->is_regular() && !has_skip_segment(entry->path, build);
}

}  // namespace zarn::indexer::incremental
