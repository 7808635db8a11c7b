#pragma once
// Our CALLS edges out of the sampled functions beside the server's: an edge of ours is right when the server
// names its target, a server's call is found when one of our edges reaches it. One thread.

#include <map>
#include <string>
#include <vector>

#include "db/sqlite/connection.hpp"
#include "server_calls.hpp"

namespace zarn::bench::callgraph {

struct Tally {
  size_t right = 0;
  size_t total = 0;
};

struct Score {
  size_t functions = 0;
  Tally precision;                       // our edges
  Tally recall;                          // the server's calls
  std::map<int, Tally> bands;            // precision by confidence, in hundredths
  std::vector<std::string> misses;       // "caller -> callee", the server's calls we lack
  std::vector<std::string> false_edges;  // "caller -> callee (confidence)", ours the server does not name
};

Score score(db::Connection& index, const std::vector<FunctionCalls>& truth);

}  // namespace zarn::bench::callgraph
