#pragma once
// The old place of four index settings: an `[index]` table in `<root>/zarn.toml`. Still honoured, key by key,
// where the repository's own `.zarn/zarn.toml` is silent, with a warning that names the new place. zarn never
// writes the old file. Any thread may call.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/repo_config.hpp"

namespace zarn::config {

// Each key is absent unless the file gives it; an empty list is given.
struct LegacyIndexTable {
  std::optional<uint64_t> max_file_size_kb;
  std::optional<std::vector<std::string>> priority_paths;
  std::optional<std::vector<std::string>> depriority_paths;
  std::optional<std::vector<std::string>> exclude_patterns;
};

struct LegacyZarnToml {
  std::optional<LegacyIndexTable> index;
};

// Nothing when the file is missing, unreadable, not TOML, or holds a value of the wrong kind anywhere in
// `index` (then not even its good keys count). Never logs.
std::optional<LegacyZarnToml> read_legacy_config(const fs::path& root);

// Takes each key of `table` that `own_keys` lacks into `config`; true, with one warning naming both files,
// when it took any.
bool apply_legacy_index(ZarnConfig& config, const LegacyIndexTable& table,
                        const std::vector<std::string>& own_keys, const fs::path& legacy_path,
                        const fs::path& own_path);

}  // namespace zarn::config
