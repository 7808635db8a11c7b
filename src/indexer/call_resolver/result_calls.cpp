// A method called on what a TypeScript function returns, `innerFrom(source).subscribe(observer)`: the
// function is the one the file defines or imports under that name, and its declared result names the
// class whose method is called. A function without a declared result, or a result no class of the
// repository names, gives nothing.

#include "indexer/call_resolver/body_scan.hpp"
#include "indexer/call_resolver/receiver_call.hpp"

namespace zarn::indexer::call_resolver::detail {
namespace {

// `f(...)` or `f<T>(...)` with balanced parentheses, then `.m(`.
const Regex& result_call() {
  static const Regex compiled(
      R"((?<![.\w#])([A-Za-z_]\w*)(?:<[^<>()=;{}]*(?:<[^<>()=;{}]*>[^<>()=;{}]*)*>)?(\((?:[^()]|(?-1))*\))\s*\.\s*([A-Za-z_]\w*)\s*\()");
  return compiled;
}

}  // namespace

std::optional<size_t> BodyScan::called_function(std::string_view name) const {
  const auto in_file = [&](std::string_view file, std::string_view fqn) -> std::optional<size_t> {
    const auto by_file = indexes_.same_file_callables.find(file);
    if (by_file == indexes_.same_file_callables.end()) return std::nullopt;
    const auto named = by_file->second.find(name);
    if (named == by_file->second.end()) return std::nullopt;
    std::optional<size_t> only;
    for (const CallableEntry& entry : named->second) {
      if (container_fqn(entry.fqn) || (!fqn.empty() && entry.fqn != fqn)) continue;
      if (only) return std::nullopt;  // overloads kept apart, or two of one name: no one result
      only = entry.index;
    }
    return only;
  };
  if (const auto own = in_file(node_.file_path, {})) return own;
  const auto imported = imported_target(name);
  if (!imported) return std::nullopt;
  return in_file(imported->fqn.substr(0, imported->fqn.find("::")), imported->fqn);
}

void BodyScan::result_calls() {
  if (node_.language != "typescript") return;
  LineCounter lines(masked_, node_.start_line);
  for (const Regex::Match& m : result_call().find_all(masked_)) {
    const std::string_view name = m.groups[0]->in(masked_);
    if (is_non_target_call_name(node_.language, name)) continue;
    const auto function = called_function(name);
    if (!function) continue;
    const std::optional<std::string>& result = context_.callables[*function].return_type;
    if (!result) continue;
    const auto type = leading_type_name(*result);
    if (!type) continue;
    const ReceiverCall call{.receiver = name,
                            .method = m.groups[2]->in(masked_),
                            .arg_count = arg_count(m),
                            .file_path = node_.file_path,
                            .language = node_.language,
                            .container_fqn = container_,
                            .caller_body = masked_};
    const auto positions = containers_named(indexes_.containers, *type, node_.file_path);
    const std::vector<size_t> methods = methods_in_containers(call, positions, indexes_);
    const uint32_t line = lines.at(m.groups[2]->start);
    for (size_t index : methods) add(context_.callables[index].id, kTypedCallConfidence, line);
  }
}

}  // namespace zarn::indexer::call_resolver::detail
