#include "indexer/call_resolver/call_sites.hpp"

#include "indexer/call_resolver/body_scan.hpp"

namespace zarn::indexer::call_resolver {
namespace detail {

// The name before a call stands after no word character or "."; the patterns look behind for that instead
// of consuming it, so that the "(" of one call can stand before the name of the next: `if (isValid(x))`.
const CallPatterns& patterns() {
  static const CallPatterns compiled{.self_call = Regex(R"((?:self|this)\.(\w+)\s*\()"),
                                     .bare_call = Regex(R"((?<![.\w])([A-Za-z_]\w*)\s*\()"),
                                     .receiver_call = Regex(R"((?<![.\w])(\w+)\.([A-Za-z_]\w*)\s*\()")};
  return compiled;
}

void BodyScan::self_calls() {
  if (!container_) return;
  LineCounter lines(masked_, node_.start_line);
  for (const Regex::Match& m : patterns().self_call.find_all(masked_)) {
    const std::string_view name = m.groups[0]->in(masked_);
    const uint32_t line = lines.at(m.groups[0]->start);
    if (const auto members = indexes_.members_by_container.find(*container_);
        members != indexes_.members_by_container.end()) {
      if (const auto named = members->second.find(name);
          named != members->second.end() && named->second.size() >= 2) {
        if (const auto index = unique_arity_match(named->second, arg_count(m), [](size_t i) { return i; })) {
          add(context_.callables[*index].id, Confidence::self_call, line);
          continue;
        }
      }
    }
    add_fqn(std::string(*container_).append("::").append(name), Confidence::self_call, line);
  }
}

void BodyScan::receiver_calls() {
  LineCounter lines(masked_, node_.start_line);
  for (const Regex::Match& m : patterns().receiver_call.find_all(masked_)) {
    const std::string_view receiver = m.groups[0]->in(masked_);
    const std::string_view method = m.groups[1]->in(masked_);
    if (receiver == "self" || receiver == "this" || is_non_target_call_name(method)) continue;
    const uint32_t line = lines.at(m.groups[0]->start);
    const auto found = indexes_.callables_by_name.find(method);
    if (found == indexes_.callables_by_name.end()) continue;
    if (found->second.size() == 1) {
      add_fqn(found->second.front(), Confidence::unique_method, line);
    } else if (has_typed_receivers(node_.language)) {
      const ReceiverCall call{.receiver = receiver,
                              .method = method,
                              .arg_count = arg_count(m),
                              .file_path = node_.file_path,
                              .language = node_.language,
                              .container_fqn = container_,
                              .caller_body = masked_};
      if (const auto resolved = resolve_receiver_call(call, indexes_, cache_)) {
        for (size_t index : resolved->callables)
          add(context_.callables[index].id, resolved->confidence, line);
      }
    }
  }
}

}  // namespace detail

std::vector<db::Edge> scan_callable(const ScanContext& context, size_t index, ReceiverTypeCache& cache) {
  const db::Node& node = context.callables[index];
  if (!node.raw_body || node.raw_body->empty()) return {};
  return detail::BodyScan(context, index, cache).run();
}

}  // namespace zarn::indexer::call_resolver
