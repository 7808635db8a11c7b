#pragma once
// `zarn search-hook`: the hook an agent host runs before each shell command. A recursive `rg`, `grep` or
// `egrep` for identifiers that the index knows becomes "answer … || { <the search> ; }": the shell asks
// the index first and runs the agent's own search only when that has no confident answer. Anything that
// such a rewrite could change is left alone: the hook then prints nothing and the command runs as written.
// Main thread of the command line.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::main::hooks {

// What a search asks for, read from the agent's command.
struct SearchRequest {
  std::vector<std::string> symbols;     // distinct identifiers, in order
  std::vector<std::string> extensions;  // from --include= and --glob=, duplicates kept
  std::string under;                    // the last folder or file argument; empty for none
};

// The request of a command that the hook may rewrite; none for any other command.
std::optional<SearchRequest> read_search_request(std::string_view command);

// The arguments of `answer` for the request: "answer", "--require-all", the symbols, "--ext" with each
// extension, "--under" with the folder.
std::vector<std::string> answer_arguments(const SearchRequest& request);

// "<exe> answer --require-all … || { <command> ; }", every argument shell-quoted and `command` as given.
std::string rewritten_search(const SearchRequest& request, std::string_view executable,
                             std::string_view command);

int search_hook();

}  // namespace zarn::main::hooks
