#pragma once
// Symbol names of the primary index that resemble a query's stems: which stems gather their matches in one
// file, and a few names to widen a query with. The capsule's expansion report and the prompt seed use them.
// Read-only; a failed query adds nothing, so neither throws. Any thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "socket_server/state.hpp"

namespace zarn::socket_server {

struct NameClusters {
  std::vector<std::string> stems;              // the stems whose matches gather in one file
  std::map<std::string, int64_t> file_counts;  // that file -> its largest count of matching names
};

// For each stem, the names containing it (ASCII case ignored, at most 60); the stem counts when the file
// holding most of them holds more than one.
NameClusters find_names_like(const std::vector<std::string>& stems, const ConnectionState& state);

// Up to 4 distinct names for each clustered stem of the query, stopping once 12 or more are gathered, joined
// by blanks; none when no stem clusters or nothing is found.
std::optional<std::string> suggest_names_like(std::string_view query, const ConnectionState& state);

}  // namespace zarn::socket_server
