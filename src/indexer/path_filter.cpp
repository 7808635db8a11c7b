#include "indexer/path_filter.hpp"

#include <algorithm>

#include "base/log.hpp"
#include "indexer/parallel_for.hpp"
#include "parser/relative_path.hpp"
#include "utils/path_components.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::incremental";

bool is_under_excluded_path(const PathRules& rules, const fs::path& path) {
  return std::any_of(
      rules.excluded_paths.begin(), rules.excluded_paths.end(),
      [&path](const fs::path& excluded) { return utils::starts_with_components(path, excluded); });
}

bool is_secret_path(const PathRules& rules, const fs::path& path) {
  return rules.security_filter && rules.security_filter->is_excluded(parser::relative_path(path, rules.root));
}

}  // namespace

bool is_excluded_by_patterns(const PathRules& rules, const fs::path& path) {
  if (!rules.exclude_globs) return false;
  const std::string relative = parser::relative_path(path, rules.root);
  if (!rules.exclude_globs->matches(relative)) return false;
  log::debug(kLogTarget, "exclude_patterns excluded: {}", relative);
  return true;
}

bool is_indexable(const PathRules& rules, const fs::path& path, std::string_view road) {
  if (is_under_excluded_path(rules, path) || is_excluded_by_patterns(rules, path)) return false;
  if (!is_secret_path(rules, path)) return true;
  log::debug(kLogTarget, "SecurityFilter excluded{}: {}", road, parser::relative_path(path, rules.root));
  return false;
}

std::vector<fs::path> filter_indexable_files(const PathRules& rules, std::vector<fs::path> paths) {
  if (rules.excluded_paths.empty() && !rules.exclude_globs && !rules.security_filter) return paths;
  // The patterns are many and the paths of a large tree too: the tests run on every processor.
  std::vector<char> excluded(paths.size());
  parallel_for(paths.size(), [&](size_t i) { excluded[i] = !is_indexable(rules, paths[i]); });
  size_t kept = 0;
  for (size_t i = 0; i < paths.size(); ++i) {
    if (!excluded[i]) paths[kept++] = std::move(paths[i]);
  }
  paths.resize(kept);
  return paths;
}

}  // namespace zarn::indexer::incremental
