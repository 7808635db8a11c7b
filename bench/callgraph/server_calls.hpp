#pragma once
// What a language server says each sampled function calls inside the repository, as the index's fqns: the
// call hierarchy's outgoing calls where the server serves them, else the definitions of the call
// expressions in the function's body. A server's target is the narrowest index node around the line of its
// name. The server is started as the language-server pass starts it, with every module of the repository
// loaded. One thread; the server is gone when `ask_server` returns.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "index_reads.hpp"

namespace zarn::bench::callgraph {

struct ServerCall {
  // The target, then what else names the same thing: the class of a constructor.
  std::vector<std::string> names;
  bool operator==(const ServerCall&) const = default;
  auto operator<=>(const ServerCall&) const = default;
};

struct FunctionCalls {
  std::string fqn;
  std::string method;  // "outgoingCalls" or "definition"
  std::vector<ServerCall> calls;
  std::vector<std::string> unmapped;  // "file:line" of in-repository targets that are no callable node
  // Whether the server said anything of the function: a server that has not loaded its file (one built
  // for another system) names no definition at all, which is no answer that it calls nothing.
  bool answered = false;
};

struct AskOptions {
  fs::path root;
  std::string language;  // the index's
  // Folders whose files the server may name for the repository's copies, under the same relative paths.
  std::vector<fs::path> aliases;
  std::chrono::seconds settle{0};  // a pause after the files are open, for a server that indexes them
};

std::vector<FunctionCalls> ask_server(const AskOptions& options, const IndexNodes& nodes,
                                      const std::vector<const IndexNode*>& sample);

}  // namespace zarn::bench::callgraph
