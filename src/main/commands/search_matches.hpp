#pragma once
// What `zarn search` finds in one repository's index, exhaustively and without ranking: the symbols whose
// indexed words (or, for a substring, name, fqn, docstring or body) match, then every body line that holds a
// term, once, under its innermost symbol. Code comes first, documentation and agent or asset files after,
// each by file and line. Main thread of the command line.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "db/graph_db/graph_db.hpp"

namespace zarn::main::commands {

// A symbol, or a line of a body (`reference`), with the symbol it is in.
struct SearchMatch {
  std::string file;
  uint32_t line = 0;
  uint32_t end_line = 0;  // the line itself for a reference
  std::string type;       // of the symbol
  std::string name;
  std::string fqn;
  std::string language;
  bool reference = false;
  std::string text;  // the line without its surrounding blanks, for a reference
};

// With `substring` the query is one text matched anywhere, else its words as the full-text index splits them
// (stop words left out unless there is nothing else), prefixes for symbols and whole words in lines; letters
// compare without regard to ASCII case. An empty query finds nothing. Throws the index's `Error`.
std::vector<SearchMatch> find_search_matches(const db::GraphDb& index, std::string_view query,
                                             bool substring);

}  // namespace zarn::main::commands
