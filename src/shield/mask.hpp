#pragma once
// Masks the secrets in a text before it is stored, shown or logged: the detector's secret findings, and the
// values written after sensitive key names ("password: ...", "api_key=..."). Personal data stays as it is.
// The mask of a secret depends on the secret alone, so a text masks the same way every time and whatever is
// hashed or compared after masking stays consistent. Pure; any thread may call it. Never fails.

#include <string>
#include <string_view>
#include <vector>

#include "shield/key_values.hpp"

namespace zarn::shield {

// The text with each secret replaced by its mask (`mask_text`). Overlapping secrets are masked as one, so no
// part of either is left in the clear. The line feeds of a secret (a private key block) follow its mask, so
// every line after it keeps its number.
std::string mask_secrets(std::string_view text);

// The same for source code, whose comments and string literals span `literals` (in any order). The
// detector's shapes count anywhere they form one token; the high-entropy rule judges each literal on its own;
// a value after a sensitive key name counts when it starts inside a literal, so that `password = "..."` is
// masked and `password = read_password()` stays the code it is.
std::string mask_code_secrets(std::string_view code, std::vector<ByteRange> literals);

}  // namespace zarn::shield
