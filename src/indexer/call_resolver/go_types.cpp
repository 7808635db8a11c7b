// Go's receiver types: a type is its package's, or the package's its qualifier imports; a local assigned
// a function's result has the type that function declares; a struct has the methods of what it embeds.

#include <algorithm>
#include <utility>

#include "base/text.hpp"
#include "indexer/call_resolver/go_build.hpp"
#include "indexer/call_resolver/go_files.hpp"
#include "indexer/call_resolver/receiver_call.hpp"
#include "indexer/call_resolver/text_scan.hpp"

namespace zarn::indexer::call_resolver {
namespace {

using parser::code_mask::Positions;

// The package a Go name lies in and its name there: `T` in the caller's package, `pkg.T` in the package
// the caller's file imports as `pkg`; none for a package the index does not hold.
std::optional<std::pair<std::string_view, std::string_view>> go_place_of(const ReceiverCall& call,
                                                                         std::string_view name,
                                                                         const CallResolverIndexes& indexes) {
  const size_t dot = name.find('.');
  if (dot == std::string_view::npos) return std::pair{go_package_of(call.file_path), name};
  const ModuleBinding* module = indexes.import_bindings.find(call.file_path, name.substr(0, dot));
  if (!module || !module->target) return std::nullopt;
  return std::pair{std::string_view(*module->target), name.substr(dot + 1)};
}

// A local typed by a method's result may be typed by another's in turn; this many levels are followed.
constexpr uint8_t kMaxResultDepth = 3;

// The types a method called on a receiver returns, `x.M(`, each looked up where its method is declared.
Positions go_method_result_types(const ReceiverCall& call, std::string_view receiver, std::string_view method,
                                 const CallResolverIndexes& indexes) {
  if (call.result_depth >= kMaxResultDepth) return {};
  ReceiverCall inner = call;
  inner.receiver = receiver;
  inner.method = method;
  inner.arg_count = std::nullopt;
  ++inner.result_depth;
  ReceiverTypeCache cache;
  const auto methods = resolve_receiver_call(inner, indexes, cache);
  if (!methods) return {};
  Positions types;
  for (size_t index : methods->callables) {
    if (indexes.go_results[index].empty()) continue;
    ReceiverCall there = inner;
    there.file_path = indexes.files[index];
    for (size_t position : go_types_named(there, indexes.go_results[index], indexes)) {
      if (std::ranges::find(types, position) == types.end()) types.push_back(position);
    }
  }
  return types;
}

// The type a Go function of the package returns, `f(` or `pkg.F(`, looked up where the function is; or a
// method's, `x.M(`, where `x` is no package the file imports.
Positions go_result_types(const ReceiverCall& call, std::string_view function,
                          const CallResolverIndexes& indexes) {
  const size_t dot = function.find('.');
  if (dot != std::string_view::npos && !indexes.import_bindings.find(call.file_path, function.substr(0, dot)))
    return go_method_result_types(call, function.substr(0, dot), function.substr(dot + 1), indexes);
  const auto place = go_place_of(call, function, indexes);
  if (!place) return {};
  const auto [package, name] = *place;
  const auto found = indexes.callables_by_name.find(name);
  if (found == indexes.callables_by_name.end()) return {};
  for (std::string_view fqn : found->second) {
    const std::string_view file = fqn.substr(0, fqn.find("::"));
    if (go_package_of(file) != package || container_fqn(fqn)) continue;
    const auto in_file = indexes.same_file_callables.find(file);
    if (in_file == indexes.same_file_callables.end()) continue;
    const auto named = in_file->second.find(name);
    if (named == in_file->second.end()) continue;
    for (const CallableEntry& entry : named->second) {
      const std::string_view result = indexes.go_results[entry.index];
      if (entry.fqn != fqn || result.empty()) continue;
      ReceiverCall there = call;
      there.file_path = file;
      return go_types_named(there, result, indexes);
    }
  }
  return {};
}

// The types of a field read through a receiver, `x.f`, where `x` is no package the file imports: as the
// struct of the receiver's type declares the field, looked up where the struct is.
Positions go_field_types(const ReceiverCall& call, std::string_view receiver, std::string_view field,
                         const CallResolverIndexes& indexes) {
  if (call.result_depth >= kMaxResultDepth) return {};
  const auto owner = infer_receiver_type(receiver, call.caller_body, "", call.language);
  if (!owner) return {};
  ReceiverCall inner = call;
  ++inner.result_depth;
  Positions types;
  for (size_t position : go_types_named(inner, *owner, indexes)) {
    const ContainerEntry& entry = indexes.containers.items[position];
    const auto type = infer_receiver_type(field, "", entry.masked_body, call.language);
    if (!type) continue;
    ReceiverCall there = inner;
    there.file_path = entry.file_path;
    for (size_t found : go_types_named(there, *type, indexes)) {
      if (std::ranges::find(types, found) == types.end()) types.push_back(found);
    }
  }
  return types;
}

}  // namespace

Positions go_types_named(const ReceiverCall& call, std::string_view type,
                         const CallResolverIndexes& indexes) {
  if (type.ends_with('(')) return go_result_types(call, type.substr(0, type.size() - 1), indexes);
  if (const size_t dot = type.find('.');
      dot != std::string_view::npos && !indexes.import_bindings.find(call.file_path, type.substr(0, dot)))
    return go_field_types(call, type.substr(0, dot), type.substr(dot + 1), indexes);
  const auto place = go_place_of(call, type, indexes);
  if (!place) return {};
  const auto [package, name] = *place;
  const auto found = indexes.containers.by_name.find(name);
  if (found == indexes.containers.by_name.end()) return {};
  Positions in_package;
  std::ranges::copy_if(found->second, std::back_inserter(in_package), [&](size_t position) {
    return go_package_of(indexes.containers.items[position].file_path) == package;
  });
  return in_package;
}

std::vector<size_t> go_methods_of(const ReceiverCall& call, std::string_view type,
                                  const CallResolverIndexes& indexes) {
  const auto place = go_place_of(call, type, indexes);
  if (!place) return {};
  std::string_view package = place->first;
  if (package.ends_with('/')) package.remove_suffix(1);
  const auto members =
      indexes.members_by_package_type.find(std::string(package).append("::").append(place->second));
  if (members == indexes.members_by_package_type.end()) return {};
  const auto named = members->second.find(call.method);
  if (named == members->second.end()) return {};
  std::vector<size_t> methods = named->second;
  keep_built_with(indexes.go_builds, call.file_path, methods,
                  [&](size_t index) { return indexes.files[index]; });
  return methods;
}

// The fields a Go struct embeds, whose methods it has too: the lines of its body that hold a type name
// alone (`common`, `*Reader`), a tag aside. Only those of its own package: the qualified ones (`io.Reader`)
// are left out.
std::vector<std::string_view> go_embedded_names(const ContainerEntry& entry) {
  const std::string_view body = entry.masked_body;
  const size_t open = body.find('{');
  if (open == std::string_view::npos || body.substr(0, open).find("struct") == std::string_view::npos)
    return {};
  std::vector<std::string_view> names;
  for (std::string_view line : text::split(body.substr(open + 1), '\n')) {
    line = text::trim(line);
    if (line.starts_with('*')) line = text::trim(line.substr(1));
    const std::string_view name = leading_identifier(line);
    if (name.empty() || name.find('.') != std::string_view::npos || !leading_type_name(name)) continue;
    const std::string_view rest = text::trim(line.substr(name.size()));
    // A tag may follow the type; anything else makes it a named field.
    if (rest.empty() || rest.front() == '`' || rest.front() == '"') names.push_back(name);
  }
  return names;
}

}  // namespace zarn::indexer::call_resolver
