#pragma once
// The numbers the ranked search reads from the environment: the body-length weight, the container factor
// of long questions, and the switches of graph expansion and file pivots. Any thread.

#include <optional>
#include <string_view>

namespace zarn::graph::query_engine {

inline constexpr float kDefaultBodyWeight = 0.2f;
inline constexpr float kDefaultContainerFactor = 1.0f;

// ZARN_RANK_BODY, read once for the process: a finite, non-negative decimal number, else 0.2.
float rank_body_weight();

// The variable read now as a finite, non-negative decimal number (minus zero as zero), else `fallback`.
float env_weight(const char* name, float fallback);

// The variable read now as a decimal integer from `low` to `high`, with an optional leading '+'.
std::optional<unsigned> env_count(const char* name, unsigned low, unsigned high);

// A decimal number with an optional sign, exponent, "inf" or "nan", the whole text; nothing otherwise.
std::optional<float> parse_float(std::string_view text);

}  // namespace zarn::graph::query_engine
