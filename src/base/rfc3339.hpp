#pragma once
// Reading the date-times that zarn's own files store as text (RFC 3339), such as the time an index was
// built. Any thread.

#include <cstdint>
#include <optional>
#include <string_view>

namespace zarn::time {

// Whole seconds since 1970-01-01 UTC of a full RFC 3339 date-time: "YYYY-MM-DD", then "T", "t" or a blank,
// "HH:MM:SS" with an optional fraction (dropped), then "Z", "z" or "+HH:MM" / "-HH:MM". A leap second (:60)
// counts as the second before it. None for any other text, or a date or time out of range.
std::optional<int64_t> parse_rfc3339_seconds(std::string_view text);

}  // namespace zarn::time
