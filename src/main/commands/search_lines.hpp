#pragma once
// The half of `zarn search` that reads bodies: every line of an indexed body that holds a term, once, under
// the narrowest symbol around it; and the row reading both halves share. Main thread of the command line.

#include <string>
#include <string_view>
#include <vector>

#include "db/graph_db/graph_db.hpp"
#include "main/commands/search_matches.hpp"

namespace zarn::main::commands {

// The symbol columns that `symbol_at` reads, and the order of every list of them.
inline constexpr std::string_view kSymbolColumns =
    "SELECT type, name, fqn, file_path, start_line, end_line, language";
inline constexpr std::string_view kByPlace = "\nORDER BY file_path, start_line, fqn";

// The symbol of a row that begins with `kSymbolColumns`.
SearchMatch symbol_at(const db::Statement& row);

// The references of `find_search_matches`, by file and line; their `fqn` is the symbol they are in.
std::vector<SearchMatch> matching_lines(const db::GraphDb& index, std::string_view query, bool substring);

}  // namespace zarn::main::commands
