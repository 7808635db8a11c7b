#include "indexer/call_resolver/call_sites.hpp"

#include <algorithm>
#include <array>

#include "base/regex.hpp"
#include "indexer/call_resolver/call_text.hpp"
#include "indexer/call_resolver/edge_candidates.hpp"
#include "parser/code_mask.hpp"

namespace zarn::indexer::call_resolver {
namespace {

// The name before a call stands after no word character or "."; the patterns look behind for that instead
// of consuming it, so that the "(" of one call can stand before the name of the next: `if (isValid(x))`.
struct CallPatterns {
  Regex self_call{R"((?:self|this)\.(\w+)\s*\()"};
  Regex bare_call{R"((?<![.\w])([A-Za-z_]\w*)\s*\()"};
  Regex receiver_call{R"((?<![.\w])(\w+)\.([A-Za-z_]\w*)\s*\()"};
};

const CallPatterns& patterns() {
  static const CallPatterns compiled;
  return compiled;
}

// Languages whose bare calls prefer the members of the caller's own class.
bool prefers_own_class(std::string_view language) {
  return has_typed_receivers(language) || language == "ruby" || language == "cpp";
}

struct Confidence {
  static constexpr float self_call = 0.95f;
  static constexpr float imported = 0.9f;
  static constexpr float one_in_file = 0.75f;
  static constexpr float unique_name = 0.6f;
  static constexpr float several_in_file = 0.5f;
  static constexpr float namesake_in_file = 0.5f;
  static constexpr float unique_method = 0.5f;
  static constexpr float namesake_elsewhere = 0.35f;
};

// Two or three callables of a name may still be told apart; four or more are too common.
constexpr size_t kMaxNamesakes = 3;

class BodyScan {
public:
  BodyScan(const ScanContext& context, size_t index, ReceiverTypeCache& cache)
      : context_(context),
        indexes_(context.indexes),
        node_(context.callables[index]),
        cache_(cache),
        masked_(parser::code_mask::mask_comments_and_strings(*node_.raw_body, node_.language)),
        container_(container_fqn(node_.fqn)) {}

  std::vector<db::Edge> run() {
    self_calls();
    bare_calls();
    receiver_calls();
    return std::move(edges_);
  }

private:
  void add(std::string_view target_id, float confidence, std::optional<uint32_t> line) {
    if (target_id == node_.id) return;
    edges_.push_back({.source_id = node_.id,
                      .target_id = std::string(target_id),
                      .type = std::string(kCallsEdge),
                      .call_site_line = line,
                      .confidence = confidence});
  }
  void add_fqn(std::string_view fqn, float confidence, std::optional<uint32_t> line) {
    if (const auto id = node_id_for_fqn(fqn, indexes_.id_by_fqn, context_.db)) add(*id, confidence, line);
  }

  // The one callable among `indices` whose fixed parameter count equals the call's argument count.
  template <typename Range, typename IndexOf>
  std::optional<size_t> unique_arity_match(const Range& candidates, std::optional<uint32_t> args,
                                           IndexOf index_of) const {
    if (!args) return std::nullopt;
    std::optional<size_t> match;
    for (const auto& candidate : candidates) {
      if (indexes_.param_counts[index_of(candidate)] != args) continue;
      if (match) return std::nullopt;
      match = index_of(candidate);
    }
    return match;
  }

  std::optional<uint32_t> arg_count(const Regex::Match& m) const {
    return call_arg_count(masked_, m.span.end - 1);
  }

  void self_calls() {
    if (!container_) return;
    LineCounter lines(masked_, node_.start_line);
    for (const Regex::Match& m : patterns().self_call.find_all(masked_)) {
      const std::string_view name = m.groups[0]->in(masked_);
      const uint32_t line = lines.at(m.groups[0]->start);
      if (const auto members = indexes_.members_by_container.find(*container_);
          members != indexes_.members_by_container.end()) {
        if (const auto named = members->second.find(name);
            named != members->second.end() && named->second.size() >= 2) {
          if (const auto index =
                  unique_arity_match(named->second, arg_count(m), [](size_t i) { return i; })) {
            add(context_.callables[*index].id, Confidence::self_call, line);
            continue;
          }
        }
      }
      add_fqn(std::string(*container_).append("::").append(name), Confidence::self_call, line);
    }
  }

  void bare_calls() {
    LineCounter lines(masked_, node_.start_line);
    std::optional<size_t> declaration_end;
    const auto same_file = indexes_.same_file_callables.find(node_.file_path);
    for (const Regex::Match& m : patterns().bare_call.find_all(masked_)) {
      const std::string_view name = m.groups[0]->in(masked_);
      if (is_non_target_call_name(name)) continue;
      if (name == node_.name) {
        if (!declaration_end) declaration_end = declaration_line_end(node_.name, masked_);
        if (m.groups[0]->start <= *declaration_end) continue;
      }
      const uint32_t line = lines.at(m.groups[0]->start);
      std::vector<const CallableEntry*> candidates;
      if (same_file != indexes_.same_file_callables.end()) {
        for (const CallableEntry& entry : same_file->second) {
          if (entry.name == name) candidates.push_back(&entry);
        }
      }
      narrow(candidates, m);
      if (!candidates.empty()) {
        const float confidence =
            candidates.size() == 1 ? Confidence::one_in_file : Confidence::several_in_file;
        for (const CallableEntry* entry : candidates) add(entry->id, confidence, line);
        continue;
      }
      if (const auto imported = imported_target(name)) {
        add(imported->id, Confidence::imported, line);
        continue;
      }
      namesakes(name, line);
    }
  }

  // Same-class preference, then arity, among the same-file candidates of a bare call.
  void narrow(std::vector<const CallableEntry*>& candidates, const Regex::Match& m) const {
    if (container_ && prefers_own_class(node_.language)) {
      const std::string prefix = std::string(*container_).append("::");
      const auto outside = [&](const CallableEntry* entry) { return !entry->fqn.starts_with(prefix); };
      if (!std::ranges::all_of(candidates, outside)) std::erase_if(candidates, outside);
    }
    if (candidates.size() > 1 && has_typed_receivers(node_.language)) {
      if (const auto index = unique_arity_match(candidates, arg_count(m),
                                                [](const CallableEntry* entry) { return entry->index; })) {
        std::erase_if(candidates, [&](const CallableEntry* entry) { return entry->index != *index; });
      }
    }
  }

  std::optional<ImportTargetRef> imported_target(std::string_view name) const {
    const auto file = indexes_.import_targets.find(node_.file_path);
    if (file == indexes_.import_targets.end()) return std::nullopt;
    const auto target = file->second.find(name);
    if (target == file->second.end()) return std::nullopt;
    return target->second;
  }

  // The repository-wide rung of a bare call: the callables of that name anywhere.
  void namesakes(std::string_view name, uint32_t line) {
    const auto found = indexes_.callables_by_name.find(name);
    if (found == indexes_.callables_by_name.end()) return;
    const std::vector<std::string_view>& fqns = found->second;
    if (fqns.size() == 1) {
      add_fqn(fqns.front(), Confidence::unique_name, line);
    } else if (fqns.size() <= kMaxNamesakes) {
      const auto in_file =
          std::ranges::find_if(fqns, [&](std::string_view fqn) { return fqn.starts_with(node_.file_path); });
      if (in_file != fqns.end()) {
        add_fqn(*in_file, Confidence::namesake_in_file, line);
      } else {
        for (std::string_view fqn : fqns) add_fqn(fqn, Confidence::namesake_elsewhere, std::nullopt);
      }
    }
  }

  void receiver_calls() {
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

  const ScanContext& context_;
  const CallResolverIndexes& indexes_;
  const db::Node& node_;
  ReceiverTypeCache& cache_;
  const std::string masked_;
  const std::optional<std::string_view> container_;
  std::vector<db::Edge> edges_;
};

}  // namespace

std::vector<db::Edge> scan_callable(const ScanContext& context, size_t index, ReceiverTypeCache& cache) {
  const db::Node& node = context.callables[index];
  if (!node.raw_body || node.raw_body->empty()) return {};
  return BodyScan(context, index, cache).run();
}

}  // namespace zarn::indexer::call_resolver
