#pragma once
// Damage an index file the way a failing disk or a stray write does, for the tests of its detection and
// recovery. The file must not be open for writing elsewhere. One thread.

#include <cstdint>
#include <filesystem>
#include <string_view>

namespace zarn::testing {

namespace fs = std::filesystem;

// Folds the write-ahead log into the file, then overwrites `pages` leaf pages of `table` taken from the
// middle of its tree, so that its first and last rows still read. Throws when the
// table has fewer than `pages` + 2 leaves.
void overwrite_middle_pages(const fs::path& db_path, std::string_view table, int pages);

// Folds the write-ahead log into the file, then cuts the file to `fraction` of its length.
void truncate_file(const fs::path& db_path, double fraction);

}  // namespace zarn::testing
