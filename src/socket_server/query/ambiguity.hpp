#pragma once
// A bare name that several symbols share names none of them, so a graph look-up of it finds nothing. The
// command line and the graph tools both answer such a name with its candidates, each by the fqn that names
// it alone. Read-only; a failed look-up lists nothing, so none of these throws. Any thread.

#include <optional>
#include <string>
#include <string_view>

#include "db/graph_db/graph_db.hpp"

namespace zarn::socket_server {

// For a bare name (no "::", or a pasted signature) that two or more symbols of the index share: a text,
// starting with a line break, that says so and lists the first 20 fqns by file and line, with how many more
// there are. None for any other reference.
std::optional<std::string> ambiguity_text(const db::GraphDb& index, std::string_view symbol);

}  // namespace zarn::socket_server
