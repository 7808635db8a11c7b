#pragma once
// `zarn compress FILE`: rewrites one prose file in place so that agents spend fewer tokens reading it. The
// original stays beside it as `<stem>.original.md`, and while that backup exists the file is not compressed
// again. Runs on the main thread of the command line.

#include <string>

namespace zarn::main::commands {

// Prints its progress and result on standard output. A skip (not prose) and a result that fails validation
// end normally with nothing written; a missing or oversized file, an existing backup, text that is not
// UTF-8 and a failed write throw `Error`.
void compress(const std::string& file, const std::string& level_word, bool use_llm);

}  // namespace zarn::main::commands
