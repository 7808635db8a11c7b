#include "graph/fqn.hpp"

#include "base/text.hpp"

namespace zarn::graph {

std::string normalize_fqn(std::string_view fqn) {
  const size_t separator = fqn.find("::");
  if (separator == std::string_view::npos) return std::string(fqn);
  const size_t tail = separator + 2;
  return std::string(fqn.substr(0, tail)).append(text::replace_all(fqn.substr(tail), ".", "::"));
}

}  // namespace zarn::graph
