#include "indexer/call_resolver/indexes.hpp"

namespace zarn::indexer::call_resolver {

CallResolverIndexes build_indexes(const std::vector<db::Node>& callables,
                                  const std::vector<db::ImportTarget>& import_rows,
                                  ContainerIndex containers) {
  CallResolverIndexes indexes;
  indexes.param_counts.reserve(callables.size());
  indexes.id_by_fqn.reserve(callables.size());
  for (size_t index = 0; index < callables.size(); ++index) {
    const db::Node& node = callables[index];
    indexes.same_file_callables[node.file_path][node.name].push_back({node.name, node.fqn, node.id, index});
    indexes.callables_by_name[node.name].push_back(node.fqn);
    indexes.id_by_fqn.emplace(node.fqn, node.id);
    if (const auto container = container_fqn(node.fqn)) {
      indexes.members_by_container[*container][node.name].push_back(index);
    }
    indexes.param_counts.push_back(
        node.raw_body ? declared_param_count(node.name, *node.raw_body, node.language) : std::nullopt);
  }
  for (const db::ImportTarget& row : import_rows) {
    // try_emplace keeps the first, surest row of a (file, name) pair.
    indexes.import_targets[row.caller_file].try_emplace(row.imported_name,
                                                        ImportTargetRef{row.target_fqn, row.target_id});
  }
  indexes.containers = std::move(containers);
  return indexes;
}

}  // namespace zarn::indexer::call_resolver
