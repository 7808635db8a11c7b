#include "main/words.hpp"

#include "base/text.hpp"

namespace zarn::main {

bool compare_cpu_word(std::string_view word) {
  return text::equals_ignore_ascii_case(word, "cpu");
}

}  // namespace zarn::main
