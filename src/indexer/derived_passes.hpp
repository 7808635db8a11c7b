#pragma once
// The graph-wide derived data of one repository, brought up to date after its nodes and edges changed: one
// fixed sequence of passes (call edges, callback registrations, Razor bindings, term statistics), run inline
// by a sync that holds the index lock or by the trailing refresh under its own lock. The full index runs a
// longer list of its own. Runs on the calling thread, outside any open transaction.

#include <filesystem>
#include <stop_token>

#include "db/graph_db/graph_db.hpp"

namespace zarn::indexer::incremental {

namespace fs = std::filesystem;

// Runs every pass in order whatever the ones before did; a failed pass is one warn line. Never throws. When
// `stop` is requested the passes not yet started are left for the next refresh.
void run_derived_passes(const db::GraphDb& db, const fs::path& root, std::stop_token stop = {});

}  // namespace zarn::indexer::incremental
