#pragma once
// The index's own name for a place a language server reports. A server names a callable its own way
// (gopls calls a method `(*Scanner).next`, and the far end of a call comes without its container), but
// every report carries the file and the line of the declaration's name; the node of the index whose lines
// hold that line, with that name, is the one meant. Nodes are read a file at a time, on first ask.
// The session's thread only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/graph_db/graph_db.hpp"

namespace zarn::lsp {

class IndexNames {
public:
  explicit IndexNames(const db::GraphDb& db) : db_(&db) {}

  struct Place {
    std::string fqn;
    std::string type;        // the node's: "function", "method", "class", "type_alias", ...
    int64_t first_line = 0;  // zero-based, as servers count
    int64_t last_line = 0;
  };

  // The innermost node of `file` (root-relative, "/") named `name` whose lines hold `line` (zero-based, as
  // servers count); none when the index has no such node. `name` is the server's: a parameter list, a
  // qualifier and a Go receiver are cut off first.
  std::optional<Place> at(const std::string& file, int64_t line, std::string_view name);

private:
  struct Spot {
    std::string name;
    Place place;
    int64_t start_line = 0;  // one-based, as the index counts
    int64_t end_line = 0;
  };
  const std::vector<Spot>& spots(const std::string& file);

  const db::GraphDb* db_;
  std::map<std::string, std::vector<Spot>> by_file_;
};

}  // namespace zarn::lsp
