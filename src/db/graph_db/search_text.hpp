#pragma once
// The `search_text` column of nodes: the identifier words of a node's name, signature and docstring, which
// the full-text index weighs lowest. Written with every node; the back-fill serves rows from before the
// column existed. Any thread.

#include <optional>
#include <string>
#include <string_view>

#include "db/graph_db/graph_db.hpp"

namespace zarn::db {

// The words of "name signature docstring" (an absent part adds nothing, an empty one adds its blank),
// joined by single blanks. May be empty, which is not NULL.
std::string compute_search_text(std::string_view name, const std::optional<std::string>& signature,
                                const std::optional<std::string>& docstring);

// Fills every NULL search text in one transaction, then rebuilds the full-text table. Throws `Error`.
void backfill_search_text(const GraphDb& db);

}  // namespace zarn::db
