#include "indexer/call_resolver/indexes.hpp"

#include "indexer/call_resolver/python_annotations.hpp"
#include "indexer/call_resolver/receiver_call.hpp"
#include "indexer/call_resolver/text_scan.hpp"

namespace zarn::indexer::call_resolver {

std::string package_type_key(std::string_view file_path, std::string_view type_name) {
  const size_t slash = file_path.rfind('/');
  const std::string_view folder = slash == std::string_view::npos ? "" : file_path.substr(0, slash);
  return std::string(folder).append("::").append(type_name);
}

namespace {

// Whether the script member's declaration says `static` before its name (`public static now: () => number`).
bool is_script_static(const db::Node& node) {
  if ((node.language != "typescript" && node.language != "javascript") || !node.signature) return false;
  const std::string_view head = *node.signature;
  const size_t name = find_whole_word(head, node.name);
  return name != std::string_view::npos &&
         find_whole_word(head.substr(0, name), "static") != std::string_view::npos;
}

}  // namespace

CallResolverIndexes build_indexes(const std::vector<db::Node>& callables, ImportTargets import_targets,
                                  ContainerIndex containers) {
  CallResolverIndexes indexes;
  indexes.param_counts.reserve(callables.size());
  indexes.files.reserve(callables.size());
  indexes.id_by_fqn.reserve(callables.size());
  indexes.language_by_fqn.reserve(callables.size());
  for (size_t index = 0; index < callables.size(); ++index) {
    const db::Node& node = callables[index];
    indexes.same_file_callables[node.file_path][node.name].push_back({node.name, node.fqn, node.id, index});
    indexes.callables_by_name[node.name].push_back(node.fqn);
    indexes.id_by_fqn.emplace(node.fqn, node.id);
    indexes.language_by_fqn.emplace(node.fqn, node.language);
    if (const auto container = container_fqn(node.fqn)) {
      indexes.members_by_container[*container][node.name].push_back(index);
      if (node.language == "go") {
        const std::string_view type_name = container->substr(container->rfind("::") + 2);
        indexes.members_by_package_type[package_type_key(node.file_path, type_name)][node.name].push_back(
            index);
      }
    }
    indexes.files.push_back(node.file_path);
    indexes.script_statics.push_back(is_script_static(node));
    indexes.go_results.push_back(node.language == "go" && node.raw_body
                                     ? go_result_type(*node.raw_body).value_or(std::string_view())
                                     : std::string_view());
    if (node.language == "python" && node.raw_body) {
      if (const auto result = python_result_type(node.name, *node.raw_body))
        indexes.python_results.emplace(node.fqn, *result);
    }
    indexes.param_counts.push_back(
        node.raw_body ? declared_param_count(node.name, *node.raw_body, node.language) : std::nullopt);
  }
  indexes.import_targets = std::move(import_targets);
  indexes.containers = std::move(containers);
  return indexes;
}

}  // namespace zarn::indexer::call_resolver
