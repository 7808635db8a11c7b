#pragma once
// What a Go file's path says of the package it belongs to and the systems it is built for: a package is
// the folder of its files, and a name ending in `_GOOS`, `_GOARCH` or `_GOOS_GOARCH` confines its file to
// those ("zsyscall_freebsd_arm64.go", "tables_js.go", "atomic_wasm.go"). Pure: any thread.

#include <string_view>

namespace zarn::indexer::call_resolver {

// The folder of the file with a trailing "/", or "" for a file at the root: its package.
std::string_view go_package_of(std::string_view file);

// Whether the two files may be built into one program: their systems and architectures agree, or one of
// them names none.
bool go_built_together(std::string_view file, std::string_view other);

}  // namespace zarn::indexer::call_resolver
