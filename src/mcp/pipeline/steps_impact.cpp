#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "base/error.hpp"
#include "db/graph_db/edges.hpp"
#include "graph/query_engine/traversal.hpp"
#include "mcp/pipeline/steps.hpp"

namespace zarn::mcp::pipeline {
namespace {

using Place = std::pair<std::string, uint32_t>;  // file and line
using CallSites = std::vector<db::ExternalCallSite>;

// What the impact step reads of one repository: one read transaction for all its queries, which would
// otherwise each begin and end one of their own (a tenth of a long walk), so that every pivot sees the same
// index; one reader for all the pivots' walks, which reads each node they meet once; and the call sites
// into each pivot's file, which pivots of one file share.
class RepoReads {
public:
  explicit RepoReads(const db::GraphDb& db) : db_(db), lease_(db.connection()), began_(begin(*lease_)) {}
  ~RepoReads() {
    if (!began_ || !lease_->in_transaction()) return;
    try {
      lease_->execute("COMMIT");
    } catch (const Error&) {
      // Nothing was written; the lease rolls the transaction back as it goes.
    }
  }
  RepoReads(const RepoReads&) = delete;
  RepoReads& operator=(const RepoReads&) = delete;

  const db::GraphDb& db() const { return db_; }
  graph::query_engine::LinkReader& links() { return links_; }
  const CallSites& call_sites_into(const std::string& file) {
    if (auto found = call_sites_.find(file); found != call_sites_.end()) return found->second;
    return call_sites_.emplace(file, db::get_external_call_sites(db_, file)).first->second;
  }

private:
  // A caller that has a transaction open on this thread's connection keeps it; the walk reads inside it.
  static bool begin(db::Connection& connection) {
    if (connection.in_transaction()) return false;
    connection.execute("BEGIN");
    return true;
  }

  const db::GraphDb& db_;
  db::Lease lease_;
  bool began_;
  graph::query_engine::LinkReader links_{db_};  // its lease joins `lease_`
  std::map<std::string, CallSites> call_sites_;
};

PivotImpact impact_of(RepoReads& reads, const CodePivot& pivot, uint32_t depth) {
  PivotImpact impact{pivot.node.fqn, pivot.node.name, pivot.repo, {}, 0};
  std::set<Place> shown;
  for (const auto& hit : graph::query_engine::traverse(reads.links(), pivot.node, depth)) {
    const uint32_t line = hit.call_site_line.value_or(hit.node.start_line);
    shown.emplace(hit.node.file_path, line);
    impact.sites.push_back({hit.node.fqn, hit.node.file_path, line, hit.depth, hit.edge_type});
  }
  // Calls the walk did not reach as symbols: a caller file's top-level code, say.
  for (const auto& site : reads.call_sites_into(pivot.node.file_path)) {
    if (site.target_name != pivot.node.name || !site.line || site.file_path == pivot.node.file_path) continue;
    const auto line = static_cast<uint32_t>(*site.line);
    if (shown.emplace(site.file_path, line).second)
      impact.sites.push_back({"", site.file_path, line, 1, "CALLS"});
  }
  std::set<std::string_view> files;
  for (const ImpactSite& site : impact.sites) files.insert(site.file_path);
  impact.files = files.size();
  return impact;
}

}  // namespace

std::vector<PivotImpact> find_impact(const std::vector<CodePivot>& pivots, uint32_t depth) {
  std::vector<PivotImpact> impacts;
  std::unique_ptr<RepoReads> reads;
  for (size_t i = 0; i < pivots.size() && i < kImpactPivots; ++i) {
    if (const db::GraphDb& db = *pivots[i].engine->db; !reads || &reads->db() != &db) {
      reads.reset();
      reads = std::make_unique<RepoReads>(db);
    }
    impacts.push_back(impact_of(*reads, pivots[i], depth));
  }
  return impacts;
}

std::optional<FlowFindings> find_flow(const std::vector<CodePivot>& pivots) {
  if (pivots.size() < 2 || pivots[0].repo != pivots[1].repo) return std::nullopt;
  const CodePivot& from = pivots[0];
  const CodePivot& to = pivots[1];
  FlowFindings flow{from.node.fqn, to.node.fqn,
                    graph::query_engine::find_paths(*from.engine, from.node.fqn, to.node.fqn, kFlowPaths)};
  if (flow.paths.empty()) {
    flow.paths = graph::query_engine::find_paths(*from.engine, to.node.fqn, from.node.fqn, kFlowPaths);
    if (!flow.paths.empty()) std::swap(flow.from_fqn, flow.to_fqn);
  }
  return flow;
}

}  // namespace zarn::mcp::pipeline
