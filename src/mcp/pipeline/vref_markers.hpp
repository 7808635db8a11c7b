#pragma once
// The "[V-REF:hash]" markers of a "v2" answer: a pivot that the answer does not show as source names its
// code by the IR's content hash, and the entry is filed in the primary index so that the expansion tool
// gives the source back. Two symbols can share a hash or a name, so a marker is written only when the
// expansion would give this very symbol's source. Any thread: the store is a concurrent map over the index.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "db/graph_db/graph_db.hpp"
#include "db/records.hpp"
#include "ir/record.hpp"
#include "ir/vref.hpp"

namespace zarn::mcp::pipeline {

// Files the node's IR under its content hash for the session (whose row is made first when the index has
// none), with `encoded` as its compact text, and returns the marker. None, and the marker left out, when
// the request has no session, the store has no index or cannot file the entry, the hash already stands
// for another symbol, or the expansion over `repos` (the repositories the expansion tool searches, in its
// order) would not give the node's own source. Never throws.
std::optional<std::string> store_vref_marker(ir::vref::VrefCache& store,
                                             std::optional<std::string_view> session_id, const db::Node& node,
                                             const ir::ZarnIR& ir, std::string_view encoded,
                                             std::span<const db::GraphDb* const> repos, int64_t now);

}  // namespace zarn::mcp::pipeline
