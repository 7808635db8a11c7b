#include "indexer/call_resolver/go_files.hpp"

#include <algorithm>
#include <array>

namespace zarn::indexer::call_resolver {
namespace {

// The systems that "unix" stands for, as a build constraint and, by custom, as a file name suffix.
constexpr std::array<std::string_view, 12> kUnixSystems{"aix",     "android", "darwin",  "dragonfly",
                                                        "freebsd", "hurd",    "illumos", "ios",
                                                        "linux",   "netbsd",  "openbsd", "solaris"};
constexpr std::array<std::string_view, 18> kSystems{
    "aix",   "android", "darwin", "dragonfly", "freebsd", "hurd",    "illumos", "ios",    "js",
    "linux", "nacl",    "netbsd", "openbsd",   "plan9",   "solaris", "unix",    "wasip1", "windows"};
constexpr std::array<std::string_view, 21> kArchitectures{
    "386",      "amd64",  "arm",     "arm64",   "loong64", "mips",  "mips64",
    "mips64le", "mipsle", "ppc64",   "ppc64le", "riscv64", "s390x", "wasm",
    "amd64p32", "armbe",  "arm64be", "ppc",     "riscv",   "sparc", "sparc64"};

#if defined(__APPLE__)
constexpr std::string_view kHostSystem = "darwin";
#elif defined(__FreeBSD__)
constexpr std::string_view kHostSystem = "freebsd";
#elif defined(_WIN32)
constexpr std::string_view kHostSystem = "windows";
#else
constexpr std::string_view kHostSystem = "linux";
#endif
#if defined(__aarch64__)
constexpr std::string_view kHostArchitecture = "arm64";
#elif defined(__i386__)
constexpr std::string_view kHostArchitecture = "386";
#else
constexpr std::string_view kHostArchitecture = "amd64";
#endif

bool is_unix(std::string_view system) {
  return system == "unix" || std::ranges::find(kUnixSystems, system) != kUnixSystems.end();
}

template <size_t N>
bool is_one_of(std::string_view word, const std::array<std::string_view, N>& words) {
  return std::ranges::find(words, word) != words.end();
}

// The system and the architecture that the file's name confines it to; empty for every one.
struct Constraint {
  std::string_view system;
  std::string_view architecture;
};

Constraint constraint_of(std::string_view file) {
  std::string_view stem = file.substr(file.rfind('/') + 1);
  stem = stem.substr(0, stem.rfind('.'));
  if (stem.ends_with("_test")) stem.remove_suffix(5);
  Constraint found;
  const auto last_part = [&]() -> std::string_view {
    const size_t underscore = stem.rfind('_');
    return underscore == std::string_view::npos ? std::string_view() : stem.substr(underscore + 1);
  };
  if (const std::string_view part = last_part(); is_one_of(part, kArchitectures)) {
    found.architecture = part;
    stem.remove_suffix(part.size() + 1);
  }
  if (const std::string_view part = last_part(); is_one_of(part, kSystems)) found.system = part;
  return found;
}

bool systems_agree(std::string_view a, std::string_view b) {
  if (a.empty() || b.empty() || a == b) return true;
  return (a == "unix" || b == "unix") && is_unix(a) && is_unix(b);
}

}  // namespace

std::string_view go_package_of(std::string_view file) {
  return file.substr(0, file.rfind('/') + 1);
}

bool go_built_together(std::string_view file, std::string_view other) {
  const Constraint a = constraint_of(file);
  const Constraint b = constraint_of(other);
  return systems_agree(a.system, b.system) &&
         (a.architecture.empty() || b.architecture.empty() || a.architecture == b.architecture);
}

bool go_built_for_host(std::string_view file) {
  const Constraint c = constraint_of(file);
  return systems_agree(c.system, kHostSystem) &&
         (c.architecture.empty() || c.architecture == kHostArchitecture);
}

}  // namespace zarn::indexer::call_resolver
