#pragma once
// Telling the user which files were too large to index, from the coverage report that the last full index
// wrote. Main thread of the command line.

#include <filesystem>

namespace zarn::main::commands {

// Prints the files skipped for exceeding `max_file_size_kb` and how to include them, on standard output;
// nothing when there were none or the report cannot be read.
void print_oversized_skips(const std::filesystem::path& root);

}  // namespace zarn::main::commands
