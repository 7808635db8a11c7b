// Go's bare calls: a function of the caller's own package, which is its folder, and of a file built for
// the caller's system.

#include <algorithm>

#include "indexer/call_resolver/body_scan.hpp"
#include "indexer/call_resolver/go_build.hpp"
#include "indexer/call_resolver/go_files.hpp"

namespace zarn::indexer::call_resolver::detail {
namespace {

// Two or three functions of one name in a package are files for different systems; more are too many.
constexpr size_t kMaxPackageNamesakes = 3;

// Whether the fqn names a top-level function of a file directly in `folder`.
bool is_package_function(std::string_view fqn, std::string_view folder) {
  const size_t separator = fqn.find("::");
  return separator != std::string_view::npos && !container_fqn(fqn) &&
         go_package_of(fqn.substr(0, separator)) == folder;
}

}  // namespace

void BodyScan::package_functions(std::string_view name, uint32_t line) {
  const auto found = indexes_.callables_by_name.find(name);
  if (found == indexes_.callables_by_name.end()) return;
  const std::string_view folder = go_package_of(node_.file_path);
  std::vector<std::string_view> fqns;
  for (std::string_view fqn : found->second) {
    const auto language = indexes_.language_by_fqn.find(fqn);
    if (is_package_function(fqn, folder) && language != indexes_.language_by_fqn.end() &&
        language->second == node_.language)
      fqns.push_back(fqn);
  }
  // Files of one package may each define the function for another system: a file built for one system
  // calls none built only for another.
  keep_built_with(indexes_.go_builds, node_.file_path, fqns,
                  [](std::string_view fqn) { return fqn.substr(0, fqn.find("::")); });
  if (fqns.size() > kMaxPackageNamesakes) return;
  const float confidence = fqns.size() == 1 ? Confidence::unique_name : Confidence::several_in_file;
  for (std::string_view fqn : fqns) add_fqn(fqn, confidence, line);
}

}  // namespace zarn::indexer::call_resolver::detail
