#pragma once
// What a Go file's path says of the package it belongs to and the systems it is built for: a package is
// the folder of its files, and a name ending in `_GOOS`, `_GOARCH` or `_GOOS_GOARCH` confines its file to
// those ("zsyscall_freebsd_arm64.go", "tables_js.go", "atomic_wasm.go"). Pure: any thread.

#include <algorithm>
#include <string_view>
#include <vector>

namespace zarn::indexer::call_resolver {

// The folder of the file with a trailing "/", or "" for a file at the root: its package.
std::string_view go_package_of(std::string_view file);

// Whether the two files may be built into one program: their systems and architectures agree, or one of
// them names none.
bool go_built_together(std::string_view file, std::string_view other);

// Whether the file is built for the system and architecture this program runs on, which is what the Go
// toolchain here builds by default.
bool go_built_for_host(std::string_view file);

// Of several definitions, those built with the caller's file; of those, the ones built for this machine
// when there are any: a caller of every system reaches the variant that is compiled here.
template <typename T, typename FileOf>
void keep_built_with(std::string_view caller_file, std::vector<T>& items, FileOf file_of) {
  if (items.size() < 2) return;
  std::erase_if(items, [&](const T& item) { return !go_built_together(caller_file, file_of(item)); });
  if (std::ranges::any_of(items, [&](const T& item) { return go_built_for_host(file_of(item)); }))
    std::erase_if(items, [&](const T& item) { return !go_built_for_host(file_of(item)); });
}

}  // namespace zarn::indexer::call_resolver
