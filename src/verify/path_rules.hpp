#pragma once
// Path decisions of the completion check: which files are tests, whether an import's specifier points at a
// changed file, which folders a repository walk never enters. Byte rules without file access. Pure: any
// thread.

#include <string_view>

namespace zarn::verify {

// A test file by its folders ("tests", "__tests__", ...), its name (".test.", "_spec", "test_", ...) or a
// stem of at least 5 bytes ending in "Test" or "Tests". Either slash.
bool is_test_file_path(std::string_view path);

// The specifier, less trailing ".ts", ".js", ".rs" and ".py", ends in a piece equal to the changed file's
// stem: "./utils/helpers.js" and "../helpers" both name "src/utils/helpers.ts".
bool import_matches_file(std::string_view specifier, std::string_view changed_file);

// Dot folders and the usual tool and dependency folders ("node_modules", "build", ...). Case-sensitive.
bool is_skipped_dir_name(std::string_view name);

}  // namespace zarn::verify
