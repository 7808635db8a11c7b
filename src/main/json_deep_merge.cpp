#include "main/json_deep_merge.hpp"

#include "base/json.hpp"

namespace zarn::main {

Json json_deep_merge(Json base, const Json& overlay) {
  if (!base.is_object() || !overlay.is_object()) return overlay;
  for (const auto& [key, value] : overlay.items()) {
    auto it = base.find(key);
    if (it == base.end()) {
      base.emplace(key, value);
    } else {
      *it = json_deep_merge(std::move(*it), value);
    }
  }
  return base;
}

}  // namespace zarn::main
