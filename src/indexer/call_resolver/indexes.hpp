#pragma once
// The lookup tables of one call-edge pass, built once from the callables, the IMPORTS edges and the
// container nodes before any body is scanned, and only read during the scan, so that worker threads share
// them. Keys and values are views into the callables, which must outlive the tables.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "db/graph_db/edges.hpp"
#include "db/records.hpp"
#include "indexer/call_resolver/call_text.hpp"
#include "indexer/call_resolver/go_build.hpp"
#include "indexer/call_resolver/import_bindings.hpp"
#include "indexer/call_resolver/import_targets.hpp"
#include "parser/code_mask.hpp"

namespace zarn::indexer::call_resolver {

// The container nodes of the typed-receiver languages, with their masked bodies and declaration heads.
using ContainerIndex = parser::code_mask::MaskedNodeIndex;
using ContainerEntry = parser::code_mask::MaskedNode;

// A callable's index is its position in the pass's callable list.
struct CallableEntry {
  std::string_view name;
  std::string_view fqn;
  std::string_view id;
  size_t index;
};

// Member name to the callables of that name, in list order.
using MemberMap = std::unordered_map<std::string_view, std::vector<size_t>>;
// Container fqn (`container_fqn` of the members' fqns) to its members.
using MembersByContainer = std::unordered_map<std::string_view, MemberMap>;
// A Go method's package folder and receiver type name ("pkg/http::Client"), for the methods of one type
// spread over the files of its package, to its members.
using MembersByPackageType = std::unordered_map<std::string, MemberMap>;
// By callable index.
using ParamCounts = std::vector<std::optional<uint32_t>>;

struct CallResolverIndexes {
  // File to name to the callables of that name in the file, in list order.
  std::unordered_map<std::string_view, std::unordered_map<std::string_view, std::vector<CallableEntry>>>
      same_file_callables;
  std::unordered_map<std::string_view, std::vector<std::string_view>> callables_by_name;  // to fqns
  IdByFqn id_by_fqn;
  std::unordered_map<std::string_view, std::string_view> language_by_fqn;
  MembersByContainer members_by_container;
  MembersByPackageType members_by_package_type;
  ParamCounts param_counts;
  // By callable index: a script class's static member, which only the class's own name reaches.
  std::vector<bool> script_statics;
  std::vector<std::string_view> files;  // callable index to its file
  // Callable index to the result type a Go function or method declares (`pkg.T` or `T`), empty for none.
  std::vector<std::string_view> go_results;
  // Python function fqn to the class its declaration gives as its result (`-> TokenStream`).
  std::unordered_map<std::string_view, std::string_view> python_results;
  ImportTargets import_targets;
  ImportBindings import_bindings;
  GoBuilds go_builds;  // by file names alone until loaded
  ContainerIndex containers;
};

// The callable tables in one walk over the list, with the import targets and containers as given.
// The key of `members_by_package_type` for a type of that name declared in the file.
std::string package_type_key(std::string_view file_path, std::string_view type_name);

CallResolverIndexes build_indexes(const std::vector<db::Node>& callables, ImportTargets import_targets,
                                  ContainerIndex containers);

}  // namespace zarn::indexer::call_resolver
