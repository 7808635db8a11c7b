#include "indexer/call_resolver/call_sites.hpp"

#include "indexer/call_resolver/body_scan.hpp"
#include "indexer/call_resolver/go_build.hpp"

namespace zarn::indexer::call_resolver {
namespace detail {
namespace {

// Two or three functions of one name in a module are a package's files for different systems.
constexpr size_t kMaxModuleNamesakes = 3;

}  // namespace

// The name before a call stands after no word character or "."; the patterns look behind for that instead
// of consuming it, so that the "(" of one call can stand before the name of the next: `if (isValid(x))`.
// A private member `this.#m(` is a self call of "#m" and no bare call of "m".
const CallPatterns& patterns() {
  static const CallPatterns compiled{
      .self_call = Regex(R"((?:self|this)\.(#?\w+)\s*\()"),
      .class_call = Regex(R"((?<![.\w])cls\.(\w+)\s*\()"),
      .bare_call = Regex(R"((?<![.\w#])([A-Za-z_]\w*)\s*\()"),
      // A script's: a spread `...f(x)` calls `f`; TypeScript's type arguments, two levels deep, may
      // stand between the name and "(" (`new Map<K, V>()`, `of<A | B>(x)`), written tight against the
      // name, which a comparison `a < b` or a logical `a<b || c>(d)` is not.
      .script_bare_call = Regex(
          R"((?:(?<=\.\.\.)|(?<![.\w#]))([A-Za-z_]\w*)(?:<(?![\s=])(?:(?:[^<>()=;{}&|]|\|(?!\|)|&(?!&))|<(?:(?:[^<>()=;{}&|]|\|(?!\|)|&(?!&))|<(?:[^<>()=;{}&|]|\|(?!\|)|&(?!&))*>)*>)*>)?\s*\()"),
      .receiver_call = Regex(R"((?<![.\w])(\w+)\??\.([A-Za-z_]\w*)\s*\()"),  // `x?.m(` too
      .super_call = Regex(R"((?<![.\w])super\s*\([^()]*\)\s*\.([A-Za-z_]\w*)\s*\()"),
      .chained_call = Regex(R"((?<![.\w])(\w+)\.(\w+)\.(#?[A-Za-z_]\w*)\s*\()"),
      .self_read = Regex(R"((?<![.\w])(?:self|cls)\.([A-Za-z_]\w*)(?![\w(])(?!\s*(?:\(|=(?!=))))")};
  return compiled;
}

// A function assigned to a member of an object, `res.send = function () {…}` (fqn "file::res.send"), runs
// with that object as `this`: `this.status(…)` reaches the object's member "file::res.status".
void BodyScan::object_self_calls() {
  if (node_.language != "javascript" && node_.language != "typescript") return;
  const size_t dot = node_.fqn.rfind('.');
  const size_t separator = node_.fqn.find("::");
  if (dot == std::string::npos || separator == std::string::npos || dot < separator) return;
  const std::string_view object = std::string_view(node_.fqn).substr(0, dot + 1);
  LineCounter lines(masked_, node_.start_line);
  for (const Regex::Match& m : patterns().self_call.find_all(masked_)) {
    const std::string_view name = m.groups[0]->in(masked_);
    add_fqn(std::string(object).append(name), Confidence::self_call, lines.at(m.groups[0]->start));
  }
}

void BodyScan::self_calls() {
  if (!container_) {
    object_self_calls();
    return;
  }
  self_calls_of(patterns().self_call);
  // A Python class method's `cls` is the class.
  if (node_.language == "python") self_calls_of(patterns().class_call);
}

void BodyScan::self_calls_of(const Regex& pattern) {
  LineCounter lines(masked_, node_.start_line);
  for (const Regex::Match& m : pattern.find_all(masked_)) {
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
    if (const auto id = node_id_for_fqn(std::string(*container_).append("::").append(name),
                                        indexes_.id_by_fqn, context_.db)) {
      add(*id, Confidence::self_call, line);
    } else if (has_classes(node_.language)) {
      add_resolved(inherited_call(receiver_call("self", name, m), indexes_), line);
    }
  }
}

void BodyScan::property_reads() {
  if (node_.language != "python" || !container_) return;
  LineCounter lines(masked_, node_.start_line);
  for (const Regex::Match& m : patterns().self_read.find_all(masked_)) {
    const std::string_view name = m.groups[0]->in(masked_);
    add_resolved(property_read(receiver_call("self", name, m), indexes_, context_.callables),
                 lines.at(m.groups[0]->start));
  }
}

void BodyScan::receiver_calls() {
  LineCounter lines(masked_, node_.start_line);
  // Where a file's imports tell modules from receivers, a receiver that is no module is an object whose
  // type decides the method: a namesake elsewhere in the tree is no target.
  const bool typed_only = binds_modules(node_.language) && indexes_.import_bindings.loaded();
  for (const Regex::Match& m : patterns().receiver_call.find_all(masked_)) {
    const std::string_view receiver = m.groups[0]->in(masked_);
    const std::string_view method = m.groups[1]->in(masked_);
    if (receiver == "self" || receiver == "this" || (receiver == "cls" && node_.language == "python"))
      continue;
    // A module's function is no builtin whatever its name (`testing.Short()`).
    const ModuleBinding* module = indexes_.import_bindings.find(node_.file_path, receiver);
    // A Python receiver of a known class reaches its method, whatever builtin shares the name
    // (`df.format(...)`); by name alone it reaches nothing.
    const bool builtin_name = !module && is_non_target_call_name(method);
    if (builtin_name && node_.language != "python") continue;
    const uint32_t line = lines.at(m.groups[0]->start);
    if (receiver == "super" && has_classes(node_.language) && !has_typed_receivers(node_.language)) {
      add_resolved(inherited_call(receiver_call(receiver, method, m), indexes_), line);
      continue;
    }
    if (module) {
      module_calls(*module, method, line);
      continue;
    }
    const auto found = indexes_.callables_by_name.find(method);
    if (found == indexes_.callables_by_name.end()) continue;
    if (found->second.size() == 1 && !typed_only && !builtin_name) {
      if (reaches_by_name(method, found->second.front()))
        add_fqn(found->second.front(), Confidence::unique_method, line);
    } else if (has_classes(node_.language)) {
      const ReceiverCall call = receiver_call(receiver, method, m);
      std::optional<ReceiverResolution> resolved = resolve_receiver_call(call, indexes_, cache_);
      if (!resolved) {
        if (const auto type = callback_parameter_type(receiver, m.groups[0]->start)) {
          resolved = methods_of_type(call, *type, indexes_);
        } else if (const auto result = assigned_result_type(receiver)) {
          resolved = methods_of_type(call, *result, indexes_);
        }
      }
      add_resolved(resolved, line);
    }
  }
}

void BodyScan::module_calls(const ModuleBinding& module, std::string_view name, uint32_t line) {
  static const std::vector<std::string_view> kNone;
  const auto found = indexes_.callables_by_name.find(name);
  const std::vector<std::string_view>& namesakes =
      found == indexes_.callables_by_name.end() ? kNone : found->second;
  std::vector<std::string_view> fqns;
  std::ranges::copy_if(namesakes, std::back_inserter(fqns),
                       [&](std::string_view fqn) { return lies_in(fqn, module) && callable_from_here(fqn); });
  if (fqns.empty()) {
    module_class(module, name, line);
    return;
  }
  // A package's files for different systems may each define the function; more are no one function.
  if (node_.language == "go")
    keep_built_with(indexes_.go_builds, node_.file_path, fqns,
                    [](std::string_view fqn) { return fqn.substr(0, fqn.find("::")); });
  if (fqns.empty() || fqns.size() > kMaxModuleNamesakes) return;
  const float confidence = namesakes.size() == 1 ? Confidence::unique_method : Confidence::imported;
  for (std::string_view fqn : fqns) add_fqn(fqn, confidence, line);
}

void BodyScan::module_class(const ModuleBinding& module, std::string_view name, uint32_t line) {
  // In Go `pkg.T(x)` converts: it calls nothing.
  if (node_.language == "go" || !has_classes(node_.language)) return;
  const auto found = indexes_.containers.by_name.find(name);
  if (found == indexes_.containers.by_name.end()) return;
  std::optional<std::string_view> only;
  for (size_t position : found->second) {
    const ContainerEntry& entry = indexes_.containers.items[position];
    if (!lies_in(entry.fqn, module) || !calls_across(node_.language, entry.language)) continue;
    if (only) return;  // two classes of the name: no one of them
    only = entry.id;
  }
  if (only) add(*only, Confidence::imported, line);
}

void BodyScan::chained_calls() {
  if (!has_classes(node_.language)) return;
  LineCounter lines(masked_, node_.start_line);
  for (const Regex::Match& m : patterns().super_call.find_all(masked_)) {
    add_resolved(inherited_call(receiver_call("super", m.groups[0]->in(masked_), m), indexes_),
                 lines.at(m.groups[0]->start));
  }
  lines = LineCounter(masked_, node_.start_line);
  for (const Regex::Match& m : patterns().chained_call.find_all(masked_)) {
    const std::string_view method = m.groups[2]->in(masked_);
    if (is_non_target_call_name(method) || !indexes_.callables_by_name.contains(method)) continue;
    const ReceiverCall call = receiver_call(m.groups[0]->in(masked_), method, m);
    add_resolved(resolve_chained_call(call, m.groups[1]->in(masked_), indexes_, cache_),
                 lines.at(m.groups[0]->start));
  }
}

bool BodyScan::callable_from_here(std::string_view fqn) const {
  const auto language = indexes_.language_by_fqn.find(fqn);
  return language == indexes_.language_by_fqn.end() || calls_across(node_.language, language->second);
}

bool BodyScan::reaches_by_name(std::string_view method, std::string_view fqn) const {
  // A receiver of unknown kind calling a method of the language's own containers or strings.
  return callable_from_here(fqn) && !is_builtin_method(node_.language, method);
}

}  // namespace detail

std::vector<db::Edge> scan_callable(const ScanContext& context, size_t index, ReceiverTypeCache& cache) {
  const db::Node& node = context.callables[index];
  if (!node.raw_body || node.raw_body->empty()) return {};
  return detail::BodyScan(context, index, cache).run();
}

}  // namespace zarn::indexer::call_resolver
