#include "indexer/call_resolver/go_files.hpp"

#include <algorithm>
#include <array>

namespace zarn::indexer::call_resolver {
namespace {

// The systems that "unix" stands for, as a build constraint and, by custom, as a file name suffix.
constexpr std::array<std::string_view, 12> kUnixSystems{"aix",     "android", "darwin",  "dragonfly",
                                                        "freebsd", "hurd",    "illumos", "ios",
                                                        "linux",   "netbsd",  "openbsd", "solaris"};
constexpr std::array<std::string_view, kGoSystemCount> kSystems{
    "aix",   "android", "darwin", "dragonfly", "freebsd", "hurd",    "illumos", "ios",    "js",
    "linux", "nacl",    "netbsd", "openbsd",   "plan9",   "solaris", "wasip1",  "windows"};
constexpr std::array<std::string_view, kGoArchitectureCount> kArchitectures{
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

template <size_t N>
bool is_one_of(std::string_view word, const std::array<std::string_view, N>& words) {
  return std::ranges::find(words, word) != words.end();
}

template <size_t N>
size_t position_of(std::string_view word, const std::array<std::string_view, N>& words) {
  return static_cast<size_t>(std::ranges::find(words, word) - words.begin());
}

// Whether the tag holds when building for the system.
bool system_tag_holds(std::string_view tag, std::string_view system) {
  if (tag == system) return true;
  if (tag == "unix") return is_one_of(system, kUnixSystems);
  return (tag == "linux" && system == "android") || (tag == "darwin" && system == "ios") ||
         (tag == "solaris" && system == "illumos");
}

}  // namespace

std::string_view go_package_of(std::string_view file) {
  return file.substr(0, file.rfind('/') + 1);
}

std::optional<GoPlatforms> go_tag_platforms(std::string_view tag) {
  GoPlatforms platforms;
  if (tag == "unix" || is_one_of(tag, kSystems)) {
    for (size_t system = 0; system < kGoSystemCount; ++system)
      if (system_tag_holds(tag, kSystems[system]))
        for (size_t architecture = 0; architecture < kGoArchitectureCount; ++architecture)
          platforms.set(system * kGoArchitectureCount + architecture);
    return platforms;
  }
  if (!is_one_of(tag, kArchitectures)) return std::nullopt;
  const size_t architecture = position_of(tag, kArchitectures);
  for (size_t system = 0; system < kGoSystemCount; ++system)
    platforms.set(system * kGoArchitectureCount + architecture);
  return platforms;
}

GoPlatforms go_name_platforms(std::string_view file) {
  std::string_view stem = file.substr(file.rfind('/') + 1);
  stem = stem.substr(0, stem.rfind('.'));
  if (stem.ends_with("_test")) stem.remove_suffix(5);
  const auto last_part = [&]() -> std::string_view {
    const size_t underscore = stem.rfind('_');
    return underscore == std::string_view::npos ? std::string_view() : stem.substr(underscore + 1);
  };
  GoPlatforms platforms;
  platforms.set();
  if (const std::string_view part = last_part(); is_one_of(part, kArchitectures)) {
    platforms &= *go_tag_platforms(part);
    stem.remove_suffix(part.size() + 1);
  }
  if (const std::string_view part = last_part(); part == "unix" || is_one_of(part, kSystems))
    platforms &= *go_tag_platforms(part);
  return platforms;
}

bool go_is_host(const GoPlatforms& platforms) {
  static const size_t host = position_of(kHostSystem, kSystems) * kGoArchitectureCount +
                             position_of(kHostArchitecture, kArchitectures);
  return platforms.test(host);
}

}  // namespace zarn::indexer::call_resolver
