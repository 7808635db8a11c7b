#pragma once
// Content hashes. Pure functions; any thread may call.

#include <string>
#include <string_view>

namespace zarn::hash {

// The 32-byte BLAKE3 digest of `bytes` as 64 lower-case hexadecimal digits.
std::string blake3_hex(std::string_view bytes);

}  // namespace zarn::hash
