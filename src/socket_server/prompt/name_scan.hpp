#pragma once
// The symbol names of an index that contain a prompt's keyword stems, found in one pass over the name index
// for all stems at once, rather than one scan of the whole node table per stem: on a large tree that is the
// difference between tens and hundreds of milliseconds per stem. It yields both what the prompt seed asks of
// the names: which stems gather their matches in one file, and a few names to widen a weak query with.
// Read-only; a failed read finds nothing. Any thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "db/graph_db/graph_db.hpp"

namespace zarn::socket_server {

struct StemNames {
  std::vector<std::string> clustered;          // stems whose matches gather in one file, in stem order
  std::map<std::string, int64_t> file_counts;  // that file -> its largest count of matching names
  std::optional<std::string> suggestions;      // a few names of the clustered stems, blank-separated
};

// For each stem, the first 60 names containing it (ASCII case ignored, in name order); the stem clusters
// when the file holding most of them holds more than one. Suggestions: up to 4 distinct names for each
// clustered stem, in order, stopping once more than 11 are gathered.
StemNames scan_stem_names(const db::GraphDb& db, const std::vector<std::string>& stems);

}  // namespace zarn::socket_server
