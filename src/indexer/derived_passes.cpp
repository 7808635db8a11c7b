#include "indexer/derived_passes.hpp"

#include <exception>

#include "base/log.hpp"
#include "indexer/call_resolver/call_resolver.hpp"
#include "indexer/term_statistics.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::incremental";

// Runs one pass unless a stop was asked for; its failure becomes one warn line, `failure` and the message.
template <typename Pass>
void run_pass(const std::stop_token& stop, std::string_view failure, const Pass& pass) {
  if (stop.stop_requested()) return;
  try {
    pass();
  } catch (const std::exception& e) {
    log::warn(kLogTarget, "{}{}", failure, e.what());
  }
}

}  // namespace

void run_derived_passes(const db::GraphDb& db, const fs::path& root, std::stop_token stop) {
  call_resolver::CallResolver resolver(db, root);  // the three call passes share its callables
  run_pass(stop, "CallResolver failed during refresh: ", [&] {
    log::debug(kLogTarget, "Refreshed {} CALLS edges", resolver.run_for_refresh());
  });
  run_pass(stop,
           "Callback-registration pass failed during refresh: ", [&] { resolver.resolve_hook_wiring(root); });
  run_pass(stop, "Razor markup binding pass failed during refresh: ", [&] {
    resolver.resolve_razor_bindings(root);
  });
  run_pass(stop, "TF-IDF embedding refresh failed: ", [&] {
    log::debug(kLogTarget, "Refreshed {} TF-IDF embeddings", rebuild_term_statistics(db));
  });
}

}  // namespace zarn::indexer::incremental
