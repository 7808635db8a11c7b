#pragma once
// Three cheap tests shared by every sync: the content hash that `file_cache` keeps, minified assets by
// name, and the size cap of `max_file_size_kb`. Pure or read-only; any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace zarn::indexer::incremental {

namespace fs = std::filesystem;

// BLAKE3 of the whole content, 64 lower-case hex digits, read a block at a time: a file of any size costs
// one buffer. Throws "Cannot read {path}" for a missing file, a
// folder, anything but a regular file (a pipe would block) or a read error.
std::string hash_file(const fs::path& path);

// Ends, in any ASCII case, in ".min.js", "-min.js", ".min.mjs", ".min.cjs", ".min.css" or ".bundle.js".
bool is_minified_asset(std::string_view path);

// "{size / 1024} KB > max_file_size_kb {limit}" when the file holds more than `limit_kb` KiB; none when the
// limit is 0, the limit × 1024 would not fit in 64 bits, or the metadata cannot be read.
std::optional<std::string> oversize_reason(const fs::path& path, uint64_t limit_kb);

}  // namespace zarn::indexer::incremental
