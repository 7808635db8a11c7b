#include "indexer/derived_passes.hpp"

#include <exception>

#include "base/log.hpp"
#include "indexer/term_statistics.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::incremental";

}  // namespace

void run_derived_passes(const db::GraphDb& db, [[maybe_unused]] const fs::path& root, std::stop_token stop) {
  // The call-edge, callback-registration and Razor binding passes of the call resolver come first, over the
  // database and the root, each logging its own failure ("CallResolver failed during refresh: {}",
  // "Callback-registration pass failed during refresh: {}", "Razor markup binding pass failed during
  // refresh: {}"); they join here together with the resolver.
  if (stop.stop_requested()) return;
  try {
    log::debug(kLogTarget, "Refreshed {} TF-IDF embeddings", rebuild_term_statistics(db));
  } catch (const std::exception& e) {
    log::warn(kLogTarget, "TF-IDF embedding refresh failed: {}", e.what());
  }
}

}  // namespace zarn::indexer::incremental
