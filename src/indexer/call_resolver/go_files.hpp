#pragma once
// What a Go file's path says of the package it belongs to and the platforms it is built for: a package is
// the folder of its files, and a name ending in `_GOOS`, `_GOARCH` or `_GOOS_GOARCH` confines its file to
// those ("zsyscall_freebsd_arm64.go", "tables_js.go", "atomic_wasm.go"). A platform is one system and one
// architecture; a set of them is what a file's name or build line allows. Pure: any thread.

#include <bitset>
#include <optional>
#include <string_view>

namespace zarn::indexer::call_resolver {

// The systems and the architectures that the sets range over; "unix" is a tag, not a system.
inline constexpr size_t kGoSystemCount = 17;
inline constexpr size_t kGoArchitectureCount = 21;
using GoPlatforms = std::bitset<kGoSystemCount * kGoArchitectureCount>;

// The folder of the file with a trailing "/", or "" for a file at the root: its package.
std::string_view go_package_of(std::string_view file);

// The platforms a build tag holds on: a system (`linux` also on android, `darwin` on ios, `solaris` on
// illumos), `unix`, or an architecture; none for a tag whose truth no platform decides (`cgo`, `ignore`).
std::optional<GoPlatforms> go_tag_platforms(std::string_view tag);

// The platforms the file's name allows: every one for a name that names none.
GoPlatforms go_name_platforms(std::string_view file);

// The system and architecture this program runs on, which is what the Go toolchain here builds by default.
bool go_is_host(const GoPlatforms& platforms);

}  // namespace zarn::indexer::call_resolver
