#pragma once
// Internal to masking: blanking a byte range of the output buffer. Any thread.

#include <cstddef>
#include <string>

namespace zarn::parser::code_mask {

// Every byte of [start, end) (clamped to the buffer) that is not a line feed becomes `fill`.
void blank_range(std::string& out, size_t start, size_t end, char fill = ' ');

}  // namespace zarn::parser::code_mask
