#include "indexer/watcher/config.hpp"

#include <optional>
#include <string>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "utils/read_file.hpp"

namespace zarn::indexer::watcher {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::watcher";
constexpr utils::GlobOptions kIgnoreGlob{.alternatives = false, .strict_stars = true};

enum class Flavour { gitignore, zarnignore };

// A line of an ignore file as a root-relative pattern. Slashes mean what they do in `.gitignore`: a leading
// one anchors the line to the root, a trailing one makes it cover what lies below the folder. Only
// `.gitignore` treats "!" as a (here unsupported) negation.
std::optional<std::string> pattern_text(std::string_view line, Flavour flavour) {
  if (line.empty() || line.front() == '#') return std::nullopt;
  if (line.front() == '!' && flavour == Flavour::gitignore) return std::nullopt;
  const bool anchored = line.front() == '/';
  if (anchored) line.remove_prefix(1);
  const bool folder = line.ends_with('/');
  while (line.ends_with('/')) line.remove_suffix(1);
  if (line.empty()) return std::nullopt;
  std::string text = anchored ? std::string(line) : "**/" + std::string(line);
  if (folder) text += "/**";
  return text;
}

void append_file(WatcherConfig& config, const fs::path& root, std::string_view name, Flavour flavour) {
  std::string content;
  try {
    content = utils::read_utf8_file(root / name);
  } catch (const Error&) {
    return;  // absent or not text: nothing to add, nothing to say
  }
  for (std::string_view raw : text::split(content, '\n')) {
    if (raw.ends_with('\r')) raw.remove_suffix(1);
    const std::string_view line = text::trim(raw);
    std::optional<std::string> pattern = pattern_text(line, flavour);
    if (!pattern) continue;
    try {
      config.ignore_patterns.push_back(compile_ignore_pattern(*pattern));
    } catch (const Error& e) {
      if (flavour == Flavour::zarnignore)
        log::warn(kLogTarget, "Invalid {} pattern '{}': {}", name, line, e.what());
    }
  }
}

}  // namespace

utils::Glob compile_ignore_pattern(std::string_view text) {
  return utils::Glob::compile(text, kIgnoreGlob);
}

WatcherConfig::WatcherConfig() {
  for (std::string_view pattern : kDefaultIgnorePatterns)
    ignore_patterns.push_back(compile_ignore_pattern(pattern));
}

bool WatcherConfig::ignores(std::string_view relative) const {
  for (const utils::Glob& pattern : ignore_patterns) {
    if (pattern.matches(relative)) return true;
  }
  return false;
}

WatcherConfig with_gitignore(WatcherConfig config, const fs::path& root) {
  append_file(config, root, ".gitignore", Flavour::gitignore);
  return config;
}

WatcherConfig with_zarnignore(WatcherConfig config, const fs::path& root) {
  append_file(config, root, ".zarn_ignore", Flavour::zarnignore);
  append_file(config, root, ".zarnignore", Flavour::zarnignore);
  return config;
}

WatcherConfig repository_watcher_config(const fs::path& root, const config::ZarnConfig* settings,
                                        std::vector<fs::path> excluded_dirs) {
  WatcherConfig config;
  if (settings) {
    config.debounce_single_ms = settings->debounce_single_ms;
    config.debounce_batch_ms = settings->debounce_batch_ms;
    config.batch_threshold = settings->batch_threshold;
  }
  config.excluded_dirs = std::move(excluded_dirs);
  return with_zarnignore(with_gitignore(std::move(config), root), root);
}

}  // namespace zarn::indexer::watcher
