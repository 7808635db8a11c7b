// One detection run: every link kind in turn.

#include "base/log.hpp"
#include "multi_repo/cross_repo.hpp"
#include "multi_repo/cross_repo/internal.hpp"

namespace zarn::multi_repo {

std::vector<CrossRepoEdge> detect_cross_repo_links(const config::LoadedWorkspace& workspace) {
  using Step = std::vector<CrossRepoEdge> (*)(const config::LoadedWorkspace&);
  static constexpr Step kSteps[] = {detect_api_contracts, detect_shared_types, detect_env_contracts,
                                    detect_manifest_refs, detect_authority_refs};
  std::vector<CrossRepoEdge> edges;
  for (Step step : kSteps) {
    std::vector<CrossRepoEdge> found = step(workspace);
    edges.insert(edges.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
  }
  log::info(cross_repo::kLogTarget, "Detected {} cross-repo edges", edges.size());
  return edges;
}

}  // namespace zarn::multi_repo
