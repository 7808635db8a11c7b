#pragma once
// How the completion check tells tests from other files: a runnable test from a shared test helper, an
// import that points at a changed file, and the tool and dependency folders that no repository walk
// enters. Byte tests, with ASCII-only case folding so that byte positions hold in the text as written.
// Pure functions but `read_file_under_root`, which reads one file; any thread may call them.
//
// This is stricter than `utils::is_test_file`, which also counts benchmarks, fixtures and test data as test
// code for ranking: here a file counts only when it may hold tests to run or the helpers that they share.

#include <filesystem>
#include <string_view>

#include "utils/walker/build_folders.hpp"

namespace zarn::verify {

namespace fs = std::filesystem;

// A repository-relative path, with either slash.
bool is_test_file_path(std::string_view path);

// Whether `text` holds a test marker of the language that `path` ends in ("func Test" in Go, "@Test" in
// Java, "describe(" where nothing more specific is known). A test file without one is a shared helper.
bool has_test_markers(std::string_view text, std::string_view path);

// The file below `root` exists, reads as UTF-8 and has test markers. Never throws.
bool read_file_under_root(const fs::path& root, std::string_view relative_path);

// Whether an import's module specifier, as the parser reports it, names the changed file: its last
// component, less trailing ".ts", ".js", ".rs" and ".py", equals the file's stem. Nothing is resolved.
bool import_matches_file(std::string_view specifier, std::string_view changed_file);

// A dot folder, or a well-known tool or dependency folder. Case-sensitive.
bool is_skipped_dir_name(std::string_view name);

// A folder no repository walk here enters: one named by `is_skipped_dir_name`, or build output that git does
// not track. `relative` is its path below `build`'s root, "/" separators.
bool is_skipped_folder(std::string_view name, std::string_view relative, const utils::BuildFolders& build);

}  // namespace zarn::verify
