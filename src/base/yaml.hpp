#pragma once
// YAML read into the JSON value model, for files that other tools write in either form. Plain scalars take
// the YAML 1.2 core schema (null, booleans, integers, floats, else text); quoted and block scalars are text.
// Aliases are expanded, but only up to a bound on the values they add, so a small file cannot grow into a
// huge tree. Any thread.

#include <string_view>

#include "base/json_fwd.hpp"

namespace zarn::yaml {

// Values that the expansion of aliases may add to one document before the reader gives up.
inline constexpr size_t kMaxAliasedValues = 100'000;

// The first and only document of `text`; an empty text is null. Throws `Error` on malformed YAML, a second
// document, a key that is a sequence or a mapping, a key given twice, an unknown alias, nesting deeper than
// `json::kMaxDepth`, or aliases that would add more than `kMaxAliasedValues` values.
Json parse(std::string_view text);

}  // namespace zarn::yaml
