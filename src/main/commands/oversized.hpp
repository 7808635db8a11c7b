#pragma once
// Telling the user which files were too large to index, from the coverage report that the last full index
// wrote. Main thread of the command line.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace zarn::main::commands {

// Prints the files skipped for exceeding `max_file_size_kb` and how to include them, on standard output;
// nothing when there were none or the report cannot be read.
void print_oversized_skips(const std::filesystem::path& root);

// How to have what is over the size cap of `cap_kb` KiB (`them`: "them" or "it") indexed, or that nothing
// over it can be: one line ending in "\n".
std::string size_cap_advice(uint64_t cap_kb, std::string_view them);

}  // namespace zarn::main::commands
