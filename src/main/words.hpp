#pragma once
// Small word rules of the command line that other front ends share. Pure; any thread.

#include <string>
#include <string_view>
#include <vector>

namespace zarn::main {

// "cpu" in any ASCII letter case, exactly three bytes: the daemon's `llm_inference` runs on the processor.
bool compare_cpu_word(std::string_view word);

// Removes the words that name no symbol in code ("class", "return", "TODO", ...), compared exactly and
// case-sensitively; the rest keep their order.
void drop_stop_words(std::vector<std::string>& words);

}  // namespace zarn::main
