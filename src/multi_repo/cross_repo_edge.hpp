#pragma once
// One link found between two repositories of a workspace: the item `source_fqn` of `source_repo` is used
// by, or named from, the item `target_fqn` of `target_repo`. Source and target are different repositories,
// told apart by alias. Found by the link detection, kept in the registry.

#include <string>

namespace zarn::multi_repo {

struct CrossRepoEdge {
  std::string workspace_id;
  std::string source_repo;
  std::string source_fqn;
  std::string target_repo;
  std::string target_fqn;
  std::string edge_type;  // "API_CONTRACT", "SHARED_TYPE", "ENV_CONTRACT", "MANIFEST_REF", "AUTHORITY_REF"
  float confidence = 1.0F;

  bool operator==(const CrossRepoEdge&) const = default;
};

}  // namespace zarn::multi_repo
