// Go's bare calls: a function of the caller's own package, which is its folder, and of a file built for
// the caller's system.

#include <algorithm>
#include <array>

#include "indexer/call_resolver/body_scan.hpp"

namespace zarn::indexer::call_resolver::detail {
namespace {

// Two or three functions of one name in a package are files for different systems; more are too many.
constexpr size_t kMaxPackageNamesakes = 3;

std::string_view folder_of(std::string_view file) {
  const size_t slash = file.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : file.substr(0, slash + 1);
}

// Whether the fqn names a top-level function of a file directly in `folder`.
bool is_package_function(std::string_view fqn, std::string_view folder) {
  const size_t separator = fqn.find("::");
  return separator != std::string_view::npos && !container_fqn(fqn) &&
         folder_of(fqn.substr(0, separator)) == folder;
}

// The operating system a Go file's name confines it to ("zsyscall_freebsd_arm64.go", "tables_js.go",
// "syscall_unix.go"); empty for a file of every system.
// The systems that "unix" stands for, as a build constraint and, by custom, as a file name suffix.
constexpr std::array<std::string_view, 12> kUnixSystems{"aix",     "android", "darwin",  "dragonfly",
                                                        "freebsd", "hurd",    "illumos", "ios",
                                                        "linux",   "netbsd",  "openbsd", "solaris"};

bool is_unix(std::string_view system) {
  return system == "unix" || std::ranges::find(kUnixSystems, system) != kUnixSystems.end();
}

// Whether files for the two systems (empty: every system) may be built together.
bool built_together(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty() || a == b) return true;
  return (a == "unix" || b == "unix") && is_unix(a) && is_unix(b);
}

std::string_view go_file_system(std::string_view file) {
  static constexpr std::array<std::string_view, 18> kSystems{
      "aix",   "android", "darwin", "dragonfly", "freebsd", "hurd",    "illumos", "ios",    "js",
      "linux", "nacl",    "netbsd", "openbsd",   "plan9",   "solaris", "unix",    "wasip1", "windows"};
  std::string_view stem = file.substr(file.rfind('/') + 1);
  stem = stem.substr(0, stem.rfind('.'));
  if (stem.ends_with("_test")) stem.remove_suffix(5);
  for (int parts = 0; parts < 2; ++parts) {
    const size_t underscore = stem.rfind('_');
    if (underscore == std::string_view::npos) break;
    if (std::ranges::find(kSystems, stem.substr(underscore + 1)) != kSystems.end())
      return stem.substr(underscore + 1);
    stem = stem.substr(0, underscore);
  }
  return {};
}

}  // namespace

void BodyScan::package_functions(std::string_view name, uint32_t line) {
  const auto found = indexes_.callables_by_name.find(name);
  if (found == indexes_.callables_by_name.end()) return;
  const std::string_view folder = folder_of(node_.file_path);
  std::vector<std::string_view> fqns;
  for (std::string_view fqn : found->second) {
    const auto language = indexes_.language_by_fqn.find(fqn);
    if (is_package_function(fqn, folder) && language != indexes_.language_by_fqn.end() &&
        language->second == node_.language)
      fqns.push_back(fqn);
  }
  // Files of one package may each define the function for another system: a file built for one system
  // calls none built only for another.
  if (const std::string_view system = go_file_system(node_.file_path); !system.empty() && fqns.size() > 1) {
    std::erase_if(fqns, [&](std::string_view fqn) {
      return !built_together(system, go_file_system(fqn.substr(0, fqn.find("::"))));
    });
  }
  if (fqns.size() > kMaxPackageNamesakes) return;
  const float confidence = fqns.size() == 1 ? Confidence::unique_name : Confidence::several_in_file;
  for (std::string_view fqn : fqns) add_fqn(fqn, confidence, line);
}

}  // namespace zarn::indexer::call_resolver::detail
