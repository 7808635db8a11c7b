// The call-edge pass: the tables, then every body scanned on worker threads, then one de-duplicated write,
// then the language-server edges that join a pair the scan left unjoined: a pair holds one CALLS edge, the
// scan's where it found the call, since that one knows the line.

#include "indexer/call_resolver/call_resolver.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <numeric>
#include <thread>
#include <tuple>

#include "base/log.hpp"
#include "db/graph_db/edges.hpp"
#include "db/graph_db/nodes.hpp"
#include "indexer/call_resolver/call_sites.hpp"
#include "indexer/call_resolver/edge_candidates.hpp"
#include "indexer/call_resolver/indexes.hpp"
#include "platform/system.hpp"

namespace zarn::indexer::call_resolver {
namespace {

constexpr unsigned kMaxScanThreads = 8;
// Below this many callables a thread of its own costs more than it saves.
constexpr size_t kCallablesPerThread = 256;

ImportTargets import_targets_or_none(const db::GraphDb& db) {
  try {
    return ImportTargets::load(db);
  } catch (const std::exception& e) {
    log::warn(kLogTarget,
              "CallResolver: could not load import targets ({}); falling back to name-uniqueness only",
              e.what());
    return {};
  }
}

std::vector<db::Node> containers_or_none(const db::GraphDb& db, const std::vector<db::Node>& callables) {
  if (std::ranges::none_of(callables, [](const db::Node& n) { return has_classes(n.language); })) return {};
  try {
    return db::load_container_nodes(
        db, std::vector<std::string>(std::begin(kClassLanguages), std::end(kClassLanguages)));
  } catch (const std::exception& e) {
    log::warn(kLogTarget,
              "CallResolver: could not load container nodes ({}); receiver-qualified calls fall back to name "
              "uniqueness",
              e.what());
    return {};
  }
}

}  // namespace

std::vector<db::Edge> scan_callables(const ScanContext& context, const std::vector<size_t>& picked,
                                     bool threaded) {
  const size_t count = picked.size();
  std::vector<std::vector<db::Edge>> found(count);
  std::atomic<size_t> next{0};
  std::atomic<bool> failed{false};
  std::mutex error_mutex;
  size_t error_at = count;
  std::exception_ptr error;
  const auto work = [&] {
    ReceiverTypeCache cache;  // one per thread: its entries are the same whoever computes them
    for (size_t i; !failed && (i = next.fetch_add(1)) < count;) {
      try {
        found[i] = scan_callable(context, picked[i], cache);
      } catch (...) {
        std::lock_guard lock(error_mutex);
        if (i < error_at) error_at = i, error = std::current_exception();
        failed = true;
      }
    }
  };
  const size_t threads = threaded ? std::clamp<size_t>(count / kCallablesPerThread, 1,
                                                       std::min(kMaxScanThreads, platform::processor_count()))
                                  : 1;
  {
    std::vector<std::jthread> helpers;
    for (size_t t = 1; t < threads; ++t) helpers.emplace_back(work);
    work();
  }
  if (error) std::rethrow_exception(error);
  // Sized once, and each list let go as it is moved: growing by doubling, or keeping every list to the end,
  // would hold a whole tree's edges twice at the peak of the pass.
  std::vector<db::Edge> edges;
  edges.reserve(std::transform_reduce(found.begin(), found.end(), size_t{0}, std::plus<>(),
                                      [](const std::vector<db::Edge>& list) { return list.size(); }));
  for (auto& list : found) {
    std::ranges::move(list, std::back_inserter(edges));
    list = {};
  }
  return edges;
}

const std::vector<db::Node>& CallResolver::callables() {
  if (!callables_) {
    std::vector<db::Node> nodes = db::get_callable_nodes_with_body(db_);
    std::ranges::sort(nodes, {},
                      [](const db::Node& n) { return std::tie(n.file_path, n.start_line, n.fqn); });
    callables_ = std::move(nodes);
  }
  return *callables_;
}

CallResolverIndexes CallResolver::indexes(const fs::path& root, const std::vector<size_t>& callers) {
  const std::vector<db::Node>& nodes = callables();
  CallResolverIndexes tables =
      build_indexes(nodes, import_targets_or_none(db_),
                    parser::code_mask::mask_node_bodies(containers_or_none(db_, nodes)));
  if (!root.empty()) {
    tables.import_bindings = ImportBindings::load(root, db_, nodes, callers);
    // Every Go file, not only the callers': the definitions a caller may reach are anywhere.
    tables.go_builds = GoBuilds::load(root, nodes);
  }
  return tables;
}

size_t CallResolver::run() {
  const std::vector<db::Node>& nodes = callables();
  log::info(kLogTarget, "CallResolver: scanning {} callable nodes", nodes.size());
  std::vector<size_t> all(nodes.size());
  std::iota(all.begin(), all.end(), size_t{0});
  const CallResolverIndexes tables = indexes(root_, all);
  std::vector<db::Edge> edges = scan_callables({nodes, tables, db_}, all, true);
  keep_first_of_each_pair(edges);
  // In source order, three of the edge indexes fill page by page instead of at random. Edge ids decide
  // no order: no two edges agree on everything else.
  std::ranges::sort(edges, {}, &db::Edge::source_id);
  // One commit: a commit a chunk would write the pages of every edge index that its scattered ids touch,
  // again and again. Inside a caller's transaction this joins it.
  db::Transaction tx(db_.pool());
  const uint64_t stored = db::insert_edges(db_, edges);
  try {
    integrate_lsp_edges();
  } catch (const std::exception&) {
    // Language-server edges only add to the pass; without them it stands on source text alone.
  }
  tx.commit();
  log::info(kLogTarget, "CallResolver: created {} CALLS edges", stored);
  return stored;
}

}  // namespace zarn::indexer::call_resolver
