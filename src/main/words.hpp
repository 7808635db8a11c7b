#pragma once
// Small word rules of the command line that other front ends share. Pure; any thread.

#include <string_view>

namespace zarn::main {

// "cpu" in any ASCII letter case, exactly three bytes: the daemon's `llm_inference` runs on the processor.
bool compare_cpu_word(std::string_view word);

}  // namespace zarn::main
