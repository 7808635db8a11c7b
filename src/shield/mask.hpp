#pragma once
// Masks the secrets in a text before it is stored or logged: the detector's secret findings, and the values
// written after sensitive key names ("password: ...", "api_key=..."). Personal data stays as it is.
// Pure; any thread may call it. Never fails.

#include <string>
#include <string_view>

namespace zarn::shield {

// The text with each secret replaced by its mask (`mask_text`). Overlapping secrets are masked as one, so no
// part of either is left in the clear.
std::string mask_secrets(std::string_view text);

}  // namespace zarn::shield
