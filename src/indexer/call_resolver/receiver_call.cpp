#include "indexer/call_resolver/receiver_call.hpp"

#include <algorithm>
#include <set>

#include "base/text.hpp"
#include "indexer/call_resolver/go_build.hpp"
#include "indexer/call_resolver/go_files.hpp"
#include "indexer/call_resolver/local_names.hpp"
#include "indexer/call_resolver/python_annotations.hpp"
#include "indexer/call_resolver/text_scan.hpp"
#include "parser/line_anchor.hpp"

namespace zarn::indexer::call_resolver {
namespace {

using parser::code_mask::Positions;

constexpr size_t kMaxAncestorLevels = 4;
// A container name defined this often outside the preferred file is too common to pick one.
constexpr size_t kTooManyContainers = 4;
constexpr std::string_view kExtendsKeyword = "extends";

std::optional<ReceiverResolution> answer(std::vector<size_t> callables, float confidence) {
  if (callables.empty()) return std::nullopt;
  return ReceiverResolution{std::move(callables), confidence};
}

// The parents a container's head names after its own name and generic parameters: a Python class's
// parenthesised bases (keyword arguments left out), else the first name of an "extends" or ":" clause, past
// constructor parameters; a Go struct's embedded fields.
std::vector<std::string_view> parent_names(const ContainerEntry& entry) {
  if (entry.language == "go") return go_embedded_names(entry);
  const std::string_view head = entry.head;
  const size_t at = find_whole_word(head, entry.name);
  if (at == std::string_view::npos) return {};
  size_t pos = skip_whitespace(head, at + entry.name.size());
  if (entry.language == "python") {
    if (pos >= head.size() || head[pos] != '(') return {};
    const auto past = skip_balanced(head, pos, '(', ')');
    if (!past) return {};
    std::vector<std::string_view> bases;
    std::string_view list = head.substr(pos + 1, *past - pos - 2);
    while (!list.empty()) {
      const size_t comma = list.find(',');
      const std::string_view base = text::trim(list.substr(0, comma));
      // Kept with its qualifier (`tree.Node`), which names the module it comes from.
      if (base.find('=') == std::string_view::npos && leading_type_name(base))
        bases.push_back(leading_identifier(base));
      list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
    return bases;
  }
  while (pos < head.size() && (head[pos] == '(' || head[pos] == '<')) {
    const auto past =
        head[pos] == '(' ? skip_balanced(head, pos, '(', ')') : skip_balanced(head, pos, '<', '>');
    if (!past) return {};
    pos = skip_whitespace(head, *past);
  }
  std::string_view rest = head.substr(pos);
  if (rest.starts_with(kExtendsKeyword)) {
    rest.remove_prefix(kExtendsKeyword.size());
  } else if (rest.starts_with(':')) {
    rest.remove_prefix(1);
  } else {
    return {};
  }
  const auto parent = leading_type_name(rest.substr(skip_whitespace(rest, 0)));
  return parent ? std::vector{*parent} : std::vector<std::string_view>{};
}

// Whether the first `def name(` of a Python class body stands under `@property`. A cached property's
// function runs at the first read alone, and later reads call nothing.
bool defines_property(std::string_view body, std::string_view name) {
  for (size_t at = find_whole_word(body, name); at != std::string_view::npos;
       at = find_whole_word(body, name, at + 1)) {
    const std::string_view before = text::trim_end(body.substr(0, at));
    if (!before.ends_with("def") || (before.size() > 3 && !text::is_whitespace(before[before.size() - 4])))
      continue;
    // The decorator lines directly above the definition.
    size_t line_end = body.rfind('\n', at);
    while (line_end != std::string_view::npos && line_end > 0) {
      const size_t line_start = body.rfind('\n', line_end - 1);
      const size_t from = line_start == std::string_view::npos ? 0 : line_start + 1;
      const std::string_view line = text::trim(body.substr(from, line_end - from));
      if (!line.starts_with('@')) return false;
      const std::string_view decorator = text::trim(line.substr(1, line.find('(') - 1));
      if (decorator == "property" || decorator == "builtins.property") return true;
      if (line_start == std::string_view::npos) return false;
      line_end = line_start;
    }
    return false;
  }
  return false;
}

// The classes a Python class's base stands for: the one the file imports by that name, or that the module
// its qualifier names defines (`tree.Node`); else those of the name in the file, or a few elsewhere.
Positions python_parents(const ContainerEntry& entry, std::string_view base,
                         const CallResolverIndexes& indexes) {
  const ContainerIndex& index = indexes.containers;
  const size_t dot = base.rfind('.');
  const std::string_view name = dot == std::string_view::npos ? base : base.substr(dot + 1);
  const ImportBindings& bindings = indexes.import_bindings;
  if (dot != std::string_view::npos) {
    if (const ModuleBinding* module = bindings.find(entry.file_path, base.substr(0, dot))) {
      Positions found;
      if (const auto named = index.by_name.find(name); named != index.by_name.end()) {
        std::ranges::copy_if(named->second, std::back_inserter(found),
                             [&](size_t position) { return lies_in(index.items[position].fqn, *module); });
      }
      return found;
    }
  } else if (std::optional<ImportTargetRef> target = indexes.import_targets.find(entry.file_path, name)) {
    if (Positions found = containers_with_fqn(index, target->fqn); !found.empty()) return found;
  } else if (const ImportedSymbol* symbol = bindings.symbol(entry.file_path, name)) {
    // Imported from a module that defines it, or imports it in turn.
    if (const auto there = indexes.import_targets.find(symbol->module_file, symbol->name))
      return containers_with_fqn(index, there->fqn);
    return containers_with_fqn(index, symbol->module_file + "::" + symbol->name);
  } else if (bindings.find(entry.file_path, name)) {
    return {};  // a name imported from outside the tree
  }
  return containers_named(index, name, entry.file_path);
}

// The method in the classes, else level by level up their in-repository parents, nearest first.
std::vector<size_t> methods_up_from(const ReceiverCall& call, Positions frontier,
                                    const CallResolverIndexes& indexes, bool skip_first_level) {
  const ContainerIndex& index = indexes.containers;
  std::set<size_t> visited(frontier.begin(), frontier.end());
  for (size_t level = 0; level <= kMaxAncestorLevels && !frontier.empty(); ++level) {
    if (level > 0 || !skip_first_level) {
      if (auto found = methods_in_containers(call, frontier, indexes); !found.empty()) return found;
    }
    Positions next;
    for (size_t position : frontier) {
      const ContainerEntry& entry = index.items[position];
      for (std::string_view parent : parent_names(entry)) {
        const Positions parents = entry.language == "python"
                                      ? python_parents(entry, parent, indexes)
                                      : containers_named(index, parent, entry.file_path);
        // A Go struct may embed a type that is no struct (`flag` in `type flag uintptr`).
        if (parents.empty() && entry.language == "go") {
          ReceiverCall there = call;
          there.file_path = entry.file_path;
          if (auto found = go_methods_of(there, parent, indexes); !found.empty()) return found;
        }
        for (size_t found : parents) {
          if (visited.insert(found).second) next.push_back(found);
        }
      }
    }
    frontier = std::move(next);
  }
  return {};
}

// `register.filter(...)` where the module assigns or imports `register = Library()`, unless the body binds
// the name itself.
std::optional<ReceiverResolution> module_instance_call(const ReceiverCall& call,
                                                       const CallResolverIndexes& indexes) {
  if (call.language != "python") return std::nullopt;
  const ModuleInstance* instance = indexes.import_bindings.instance(call.file_path, call.receiver);
  if (!instance) return std::nullopt;
  if (std::ranges::binary_search(bound_names(call.caller_body, call.language, 0), call.receiver))
    return std::nullopt;
  const Positions classes = containers_named(indexes.containers, instance->type, instance->file);
  return answer(methods_up_from(call, classes, indexes, false), kTypedCallConfidence);
}

Positions types_named(const ReceiverCall& call, std::string_view type, const CallResolverIndexes& indexes) {
  return call.language == "go" ? go_types_named(call, type, indexes)
                               : containers_named(indexes.containers, type, call.file_path);
}

// The class that the function whose result the text assigns to `variable` declares as its result: the
// one that the few callables of that name agree on.
std::optional<std::string> python_assigned_result(std::string_view variable, std::string_view text,
                                                  const CallResolverIndexes& indexes) {
  const std::optional<std::string_view> callee = assigned_call_name(variable, text);
  if (!callee) return std::nullopt;
  const auto found = indexes.callables_by_name.find(*callee);
  if (found == indexes.callables_by_name.end() || found->second.size() >= kTooManyContainers)
    return std::nullopt;
  std::optional<std::string_view> type;
  for (std::string_view fqn : found->second) {
    const auto result = indexes.python_results.find(fqn);
    if (result == indexes.python_results.end()) continue;
    if (type && *type != result->second) return std::nullopt;
    type = result->second;
  }
  return type ? std::optional<std::string>(*type) : std::nullopt;
}

// A variable's type in the text: declared, else for Python the declared result of the call assigned to it.
std::optional<std::string> variable_type(std::string_view variable, std::string_view first,
                                         std::string_view second, const ReceiverCall& call,
                                         const CallResolverIndexes& indexes) {
  if (auto type = infer_receiver_type(variable, first, second, call.language)) return type;
  if (call.language != "python") return std::nullopt;
  if (auto type = python_assigned_result(variable, first, indexes)) return type;
  return python_assigned_result(variable, second, indexes);
}

// Whether a Go receiver is a name the caller binds, a parameter or a local, which hides a type of that name
// (`markdown := New()` beside `type markdown struct`).
bool go_shadows_type(const ReceiverCall& call) {
  if (call.language != "go" || call.caller_body.empty()) return false;
  const std::vector<std::string_view> bound = bound_names(call.caller_body, call.language, 0);
  return std::ranges::binary_search(bound, call.receiver);
}

// The type of the field of that name in the class with that fqn, read from the class's body.
const std::optional<std::string>& field_type(std::string_view class_fqn, std::string_view field,
                                             const ReceiverCall& call, const CallResolverIndexes& indexes,
                                             ReceiverTypeCache& cache) {
  auto key = std::make_pair(std::string(class_fqn), std::string(field));
  if (const auto found = cache.find(key); found != cache.end()) return found->second;
  std::optional<std::string> type;
  for (size_t position : containers_with_fqn(indexes.containers, class_fqn)) {
    type = variable_type(field, "", indexes.containers.items[position].masked_body, call, indexes);
    if (type) break;
  }
  return cache.emplace(std::move(key), std::move(type)).first->second;
}

// The class a receiver names: the caller's own for self and this, else a local's declared type, else the
// type of the caller's field of that name. A fqn for the caller's class, a name for the others.
struct ReceiverClass {
  std::string name_or_fqn;
  bool is_fqn;
};
std::optional<ReceiverClass> receiver_class(const ReceiverCall& call, const CallResolverIndexes& indexes,
                                            ReceiverTypeCache& cache) {
  if (call.receiver == "self" || call.receiver == "this") {
    if (!call.container_fqn) return std::nullopt;
    return ReceiverClass{std::string(*call.container_fqn), true};
  }
  if (auto local = variable_type(call.receiver, call.caller_body, "", call, indexes))
    return ReceiverClass{std::move(*local), false};
  if (!call.container_fqn) return std::nullopt;
  if (const auto& field = field_type(*call.container_fqn, call.receiver, call, indexes, cache))
    return ReceiverClass{*field, false};
  return std::nullopt;
}

}  // namespace

std::optional<ReceiverResolution> methods_of_type(const ReceiverCall& call, std::string_view type,
                                                  const CallResolverIndexes& indexes) {
  std::vector<size_t> methods = methods_up_from(call, types_named(call, type, indexes), indexes, false);
  if (methods.empty() && call.language == "go" && !type.ends_with('('))
    methods = go_methods_of(call, type, indexes);
  return answer(std::move(methods), kTypedCallConfidence);
}

std::optional<ReceiverResolution> resolve_receiver_call(const ReceiverCall& call,
                                                        const CallResolverIndexes& indexes,
                                                        ReceiverTypeCache& cache) {
  if (call.receiver == "super" || call.receiver == "base") return inherited_call(call, indexes);
  Positions named = containers_named(indexes.containers, call.receiver, call.file_path);
  if (!named.empty() && go_shadows_type(call)) named.clear();
  if (!named.empty()) {
    if (auto resolved = answer(methods_up_from(call, named, indexes, false), kTypedCallConfidence))
      return resolved;
  }
  if (call.receiver == "self" || call.receiver == "this") return std::nullopt;
  if (const auto local = variable_type(call.receiver, call.caller_body, "", call, indexes)) {
    return methods_of_type(call, *local, indexes);
  }
  if (call.container_fqn) {
    const std::optional<std::string>& field =
        field_type(*call.container_fqn, call.receiver, call, indexes, cache);
    if (field) return methods_of_type(call, *field, indexes);
  }
  return module_instance_call(call, indexes);
}

std::optional<ReceiverResolution> inherited_call(const ReceiverCall& call,
                                                 const CallResolverIndexes& indexes) {
  if (!call.container_fqn) return std::nullopt;
  return answer(
      methods_up_from(call, containers_with_fqn(indexes.containers, *call.container_fqn), indexes, true),
      kAncestorCallConfidence);
}

std::optional<ReceiverResolution> property_read(const ReceiverCall& call, const CallResolverIndexes& indexes,
                                                const std::vector<db::Node>& callables) {
  if (!call.container_fqn) return std::nullopt;
  std::vector<size_t> methods =
      methods_up_from(call, containers_with_fqn(indexes.containers, *call.container_fqn), indexes, false);
  if (methods.empty()) return std::nullopt;
  // A property's setter and deleter share its name and come after the getter.
  const size_t getter =
      *std::ranges::min_element(methods, {}, [&](size_t index) { return callables[index].start_line; });
  const std::optional<std::string_view> owner = container_fqn(callables[getter].fqn);
  if (!owner) return std::nullopt;
  for (size_t position : containers_with_fqn(indexes.containers, *owner)) {
    if (defines_property(indexes.containers.items[position].masked_body, call.method))
      return ReceiverResolution{{getter}, kPropertyReadConfidence};
  }
  return std::nullopt;
}

std::optional<ReceiverResolution> resolve_chained_call(const ReceiverCall& call, std::string_view field,
                                                       const CallResolverIndexes& indexes,
                                                       ReceiverTypeCache& cache) {
  const auto owner = receiver_class(call, indexes, cache);
  if (!owner) return std::nullopt;
  Positions classes = owner->is_fqn ? containers_with_fqn(indexes.containers, owner->name_or_fqn)
                                    : types_named(call, owner->name_or_fqn, indexes);
  for (size_t position : classes) {
    const std::string& class_fqn = indexes.containers.items[position].fqn;
    if (const auto& type = field_type(class_fqn, field, call, indexes, cache)) {
      return methods_of_type(call, *type, indexes);
    }
  }
  return std::nullopt;
}

Positions containers_named(const ContainerIndex& index, std::string_view name,
                           std::string_view preferred_file) {
  const auto found = index.by_name.find(name);
  if (found == index.by_name.end()) return {};
  const Positions& all = found->second;
  // A Go type is its package's, which is the folder of its files.
  const bool go = preferred_file.ends_with(".go");
  const std::string_view preferred_place = go ? go_package_of(preferred_file) : preferred_file;
  Positions preferred;
  std::ranges::copy_if(all, std::back_inserter(preferred), [&](size_t position) {
    const std::string_view file = index.items[position].file_path;
    return (go ? go_package_of(file) : file) == preferred_place;
  });
  if (!preferred.empty() || go) return preferred;
  if (all.size() < kTooManyContainers) return all;
  return {};
}

Positions containers_with_fqn(const ContainerIndex& index, std::string_view fqn) {
  const auto found = index.by_fqn.find(parser::strip_line_anchor(fqn));
  return found == index.by_fqn.end() ? Positions{} : found->second;
}

std::vector<size_t> methods_in_containers(const ReceiverCall& call, const Positions& positions,
                                          const CallResolverIndexes& indexes) {
  std::vector<size_t> result;
  for (size_t position : positions) {
    const ContainerEntry& entry = indexes.containers.items[position];
    const MemberMap* member_map = nullptr;
    if (entry.language == "go") {
      const auto found = indexes.members_by_package_type.find(package_type_key(entry.file_path, entry.name));
      if (found != indexes.members_by_package_type.end()) member_map = &found->second;
    } else if (const auto found = indexes.members_by_container.find(entry.fqn);
               found != indexes.members_by_container.end()) {
      member_map = &found->second;
    }
    if (!member_map) continue;
    const auto members = member_map->find(call.method);
    if (members == member_map->end() || members->second.empty()) continue;
    std::vector<size_t> overloads = members->second;
    // A script class's static member and its instance namesake: the class's name reaches the one, any
    // other receiver the other.
    if (overloads.size() >= 2) {
      const bool by_class = call.receiver == entry.name;
      const auto other_kind = [&](size_t index) { return indexes.script_statics[index] != by_class; };
      if (!std::ranges::all_of(overloads, other_kind)) std::erase_if(overloads, other_kind);
    }
    if (overloads.size() >= 2 && call.arg_count) {
      const auto fits = [&](size_t index) { return indexes.param_counts[index] == call.arg_count; };
      if (std::ranges::count_if(overloads, fits) == 1) {
        result.push_back(*std::ranges::find_if(overloads, fits));
        continue;
      }
    }
    result.insert(result.end(), overloads.begin(), overloads.end());
  }
  // A Go type's method may be written once a system, each in a file built for it alone.
  if (call.language == "go")
    keep_built_with(indexes.go_builds, call.file_path, result,
                    [&](size_t index) { return indexes.files[index]; });
  return result;
}

}  // namespace zarn::indexer::call_resolver
