#include "indexer/call_resolver/receiver_call.hpp"

#include <algorithm>
#include <set>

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

std::optional<ReceiverResolution> methods_of_type(const ReceiverCall& call, std::string_view type,
                                                  const CallResolverIndexes& indexes) {
  return answer(
      methods_in_containers(call, containers_named(indexes.containers, type, call.file_path), indexes),
      kTypedCallConfidence);
}

// The first parent a container's head names: after the container's own name, its constructor parameters and
// generic parameters, an "extends" or ":" clause.
std::optional<std::string_view> parent_name(const ContainerEntry& entry) {
  const std::string_view head = entry.head;
  const size_t at = find_whole_word(head, entry.name);
  if (at == std::string_view::npos) return std::nullopt;
  size_t pos = skip_whitespace(head, at + entry.name.size());
  while (pos < head.size() && (head[pos] == '(' || head[pos] == '<')) {
    const auto past =
        head[pos] == '(' ? skip_balanced(head, pos, '(', ')') : skip_balanced(head, pos, '<', '>');
    if (!past) return std::nullopt;
    pos = skip_whitespace(head, *past);
  }
  std::string_view rest = head.substr(pos);
  if (rest.starts_with(kExtendsKeyword)) {
    rest.remove_prefix(kExtendsKeyword.size());
  } else if (rest.starts_with(':')) {
    rest.remove_prefix(1);
  } else {
    return std::nullopt;
  }
  return leading_type_name(rest.substr(skip_whitespace(rest, 0)));
}

// "super" and "base": level by level up the first-parent chain of the caller's class.
std::optional<ReceiverResolution> ancestor_call(const ReceiverCall& call,
                                                const CallResolverIndexes& indexes) {
  if (!call.container_fqn) return std::nullopt;
  const ContainerIndex& index = indexes.containers;
  Positions frontier = containers_with_fqn(index, *call.container_fqn);
  std::set<size_t> visited(frontier.begin(), frontier.end());
  for (size_t level = 0; level < kMaxAncestorLevels; ++level) {
    Positions next;
    for (size_t position : frontier) {
      const ContainerEntry& entry = index.items[position];
      const auto parent = parent_name(entry);
      if (!parent) continue;
      for (size_t found : containers_named(index, *parent, entry.file_path)) {
        if (visited.insert(found).second) next.push_back(found);
      }
    }
    if (next.empty()) return std::nullopt;
    if (auto resolved = answer(methods_in_containers(call, next, indexes), kAncestorCallConfidence))
      return resolved;
    frontier = std::move(next);
  }
  return std::nullopt;
}

const std::optional<std::string>& field_type(const ReceiverCall& call, const CallResolverIndexes& indexes,
                                             ReceiverTypeCache& cache) {
  const auto key = std::make_pair(std::string(*call.container_fqn), std::string(call.receiver));
  if (const auto found = cache.find(key); found != cache.end()) return found->second;
  std::optional<std::string> type;
  for (size_t position : containers_with_fqn(indexes.containers, *call.container_fqn)) {
    type =
        infer_receiver_type(call.receiver, "", indexes.containers.items[position].masked_body, call.language);
    if (type) break;
  }
  return cache.emplace(key, std::move(type)).first->second;
}

}  // namespace

std::optional<ReceiverResolution> resolve_receiver_call(const ReceiverCall& call,
                                                        const CallResolverIndexes& indexes,
                                                        ReceiverTypeCache& cache) {
  if (call.receiver == "super" || call.receiver == "base") return ancestor_call(call, indexes);
  const Positions named = containers_named(indexes.containers, call.receiver, call.file_path);
  if (!named.empty()) {
    if (auto resolved = answer(methods_in_containers(call, named, indexes), kTypedCallConfidence))
      return resolved;
  }
  if (const auto local = infer_receiver_type(call.receiver, call.caller_body, "", call.language)) {
    return methods_of_type(call, *local, indexes);
  }
  if (!call.container_fqn) return std::nullopt;
  const std::optional<std::string>& field = field_type(call, indexes, cache);
  if (!field) return std::nullopt;
  return methods_of_type(call, *field, indexes);
}

Positions containers_named(const ContainerIndex& index, std::string_view name,
                           std::string_view preferred_file) {
  const auto found = index.by_name.find(name);
  if (found == index.by_name.end()) return {};
  const Positions& all = found->second;
  Positions preferred;
  std::ranges::copy_if(all, std::back_inserter(preferred),
                       [&](size_t position) { return index.items[position].file_path == preferred_file; });
  if (!preferred.empty()) return preferred;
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
    const auto container = indexes.members_by_container.find(indexes.containers.items[position].fqn);
    if (container == indexes.members_by_container.end()) continue;
    const auto members = container->second.find(call.method);
    if (members == container->second.end() || members->second.empty()) continue;
    const std::vector<size_t>& overloads = members->second;
    if (overloads.size() >= 2 && call.arg_count) {
      const auto fits = [&](size_t index) { return indexes.param_counts[index] == call.arg_count; };
      if (std::ranges::count_if(overloads, fits) == 1) {
        result.push_back(*std::ranges::find_if(overloads, fits));
        continue;
      }
    }
    result.insert(result.end(), overloads.begin(), overloads.end());
  }
  return result;
}

}  // namespace zarn::indexer::call_resolver
