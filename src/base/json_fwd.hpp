#pragma once
// For headers: names the JSON type without pulling in the whole library.
#include <nlohmann/json_fwd.hpp>

namespace zarn {
using Json = nlohmann::json;                 // objects keep their keys sorted by bytes
using OrderedJson = nlohmann::ordered_json;  // only where an order of keys is fixed by the format
}  // namespace zarn
