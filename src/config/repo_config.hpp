#pragma once
// A repository's settings, from `.zarn/zarn.toml` under its root, laid over those of its parent workspace,
// the old `[index]` table of `<root>/zarn.toml` and the built-in defaults. Nothing is cached: every load
// reads the files again, so an edit takes effect at the next load. Any thread may load.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace zarn::config {

namespace fs = std::filesystem;

// `ZARN_OUTPUT_MODE` when set to valid UTF-8 (even empty), else "v2".
std::string default_output_mode();

// The largest file, in KiB, that is ever indexed, synced or scanned, whatever `max_file_size_kb` says: a
// parse and its rows take a fixed multiple of the file's size, so this bounds the memory of each file's
// sync, even under a setting that a cloned repository commits.
inline constexpr uint64_t kFileSizeCeilingKb = 16 * 1024;

// A value-initialised record is the default one; a loaded record holds its repository's root.
struct ZarnConfig {
  fs::path workspace_root = ".";
  uint64_t max_file_size_kb = 512;  // 0: the ceiling
  uint64_t debounce_single_ms = 80;
  uint64_t debounce_batch_ms = 2000;
  uint64_t batch_threshold = 10;
  uint64_t max_context_tokens = 8000;
  std::string log_level = "warn";
  std::vector<std::string> priority_paths;
  std::vector<std::string> depriority_paths;
  std::string output_mode = default_output_mode();
  bool filter_secrets = true;
  uint8_t holdback_pct = 10;
  bool ambient_seed = true;
  std::string scope_gate = "advisory";
  std::string tests_gate = "instruct";
  uint8_t ambient_decay_after = 3;
  bool stage_manifest = false;
  std::vector<std::string> exclude_patterns;
  std::optional<std::string> delivery_ignore;
  bool query_stemming = true;

  // The size cap in effect, in KiB: `max_file_size_kb`, or the ceiling when that is 0 or above it.
  uint64_t file_size_cap_kb() const;
  // The same cap in bytes: files larger than this are skipped.
  uint64_t max_file_size_bytes() const;
};

// For each key the first source that has it wins: the own file; for the four index keys, the old `[index]`
// table; the parent workspace's file (never `workspace_root`); for `output_mode`, `ZARN_OUTPUT_MODE`; the
// default. An own file that is not valid TOML counts as empty, with a warning. Throws `Error` when the own
// file exists but cannot be read, or when a known key of the merged settings holds a value of the wrong kind;
// that error ends with the file that holds the value, " (in <path>)", the own file's or the parent's.
ZarnConfig load_repo_config(const fs::path& root);

}  // namespace zarn::config
