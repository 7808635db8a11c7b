#include <gtest/gtest.h>

#include <set>

#include "parser/parse_result.hpp"

namespace zarn::parser {
namespace {

db::Node node(std::string fqn, uint32_t line) {
  db::Node n;
  n.fqn = std::move(fqn);
  n.start_line = line;
  return n;
}

std::vector<std::string> fqns(const std::vector<db::Node>& nodes) {
  std::vector<std::string> out;
  for (const db::Node& n : nodes) out.push_back(n.fqn);
  return out;
}

TEST(UniqueFqns, RepeatsTakeTheLineThenACounter) {
  std::vector<db::Node> nodes{node("a.ts::f", 3), node("a.ts::f", 9), node("a.ts::f", 9),
                              node("a.ts::f#L9", 12), node("a.ts::g", 1)};
  make_fqns_unique(nodes);
  EXPECT_EQ(fqns(nodes),
            (std::vector<std::string>{"a.ts::f", "a.ts::f#L9", "a.ts::f#L9_1", "a.ts::f#L9#L12", "a.ts::g"}));
}

TEST(UniqueFqns, ManyRepeatsOnOneLineStayDistinct) {
  std::vector<db::Node> nodes(20'000, node("min.js::f", 1));
  make_fqns_unique(nodes);
  EXPECT_EQ(nodes[1].fqn, "min.js::f#L1");
  EXPECT_EQ(nodes.back().fqn, "min.js::f#L1_19998");
  std::set<std::string> distinct;
  for (const db::Node& n : nodes) distinct.insert(n.fqn);
  EXPECT_EQ(distinct.size(), nodes.size());
}

}  // namespace
}  // namespace zarn::parser
