#include <string>
#include <unordered_map>
#include <unordered_set>

#include "parser/parse_result.hpp"

namespace zarn::parser {

void make_fqns_unique(std::vector<db::Node>& nodes, std::optional<size_t> keeps_fqn) {
  std::unordered_set<std::string> taken;
  // Per "#L" base, the counter below which every candidate is taken: a minified file that repeats one name
  // on one line thousands of times stays linear.
  std::unordered_map<std::string, size_t> next_counter;
  taken.reserve(nodes.size());
  if (keeps_fqn) taken.insert(nodes[*keeps_fqn].fqn);
  for (size_t i = 0; i < nodes.size(); ++i) {
    db::Node& node = nodes[i];
    if (i == keeps_fqn || taken.insert(node.fqn).second) continue;
    std::string base = node.fqn + "#L" + std::to_string(node.start_line);
    std::string candidate = base;
    if (taken.contains(candidate)) {
      size_t& n = next_counter[base];
      do candidate = base + "_" + std::to_string(++n);
      while (taken.contains(candidate));
    }
    taken.insert(candidate);
    node.fqn = std::move(candidate);
  }
}

}  // namespace zarn::parser
