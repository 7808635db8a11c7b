// A method called on what a TypeScript function or method of the caller's class returns,
// `innerFrom(source).subscribe(observer)`, `this.getSubject().complete()`, or on a local assigned it
// (`const subject = this.getSubject()`): the function is the one the file defines or imports under that
// name, the method the caller's class has or inherits, and the declared result names the class whose
// method is called. A callee without a declared result, or a result no class of the repository names,
// gives nothing.

#include "indexer/call_resolver/body_scan.hpp"
#include "indexer/call_resolver/receiver_call.hpp"
#include "indexer/call_resolver/text_scan.hpp"

namespace zarn::indexer::call_resolver::detail {
namespace {

// `f(...)`, `this.f(...)` or `f<T>(...)` with balanced parentheses, then `.m(`.
const Regex& result_call() {
  static const Regex compiled(
      R"((?<![.\w#$])(this\s*\.\s*)?([A-Za-z_]\w*)(?:<[^<>()=;{}]*(?:<[^<>()=;{}]*>[^<>()=;{}]*)*>)?(\((?:[^()]|(?-1))*\))\s*\.\s*([A-Za-z_]\w*)\s*\()");
  return compiled;
}

// The callee of the call assigned to `variable` where it is declared: `const v = f(` or
// `let v = this.f<T>(`, the "this." kept.
std::optional<std::string_view> assigned_callee(std::string_view variable, std::string_view text) {
  static const Regex declaration(
      R"(\b(?:const|let|var)\s+([\w$]+)\s*=\s*((?:this\s*\.\s*)?[A-Za-z_]\w*)\s*[<(])");
  for (const Regex::Match& m : declaration.find_all(text)) {
    if (m.groups[0]->in(text) == variable) return m.groups[1]->in(text);
  }
  return std::nullopt;
}

// The class a callable's declaration names as its result: its stored result, else, for a method, what
// its signature gives after the parameter list (`protected getSubject(): Subject<T>`).
std::optional<std::string_view> declared_result(const db::Node& node) {
  if (node.return_type) return leading_type_name(*node.return_type);
  if (!node.signature) return std::nullopt;
  const std::string_view signature = *node.signature;
  const size_t name = find_whole_word(signature, node.name);
  const size_t open = name == std::string_view::npos ? name : signature.find('(', name);
  if (open == std::string_view::npos) return std::nullopt;
  const auto close = find_closing_paren(signature, open);
  if (!close) return std::nullopt;
  const std::string_view rest = signature.substr(skip_whitespace(signature, *close + 1));
  if (!rest.starts_with(':')) return std::nullopt;
  return leading_type_name(rest.substr(skip_whitespace(rest, 1)));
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

std::optional<std::string_view> BodyScan::result_type(std::string_view callee) const {
  std::optional<size_t> function;
  if (callee.starts_with("this")) {
    // A method of the caller's class or of a parent, by the class's name.
    if (!container_) return std::nullopt;
    const std::string_view method = callee.substr(callee.find_last_of(" .") + 1);
    const std::string_view own = container_->substr(container_->rfind("::") + 2);
    const ReceiverCall call{.receiver = "this",
                            .method = method,
                            .file_path = node_.file_path,
                            .language = node_.language,
                            .container_fqn = container_,
                            .caller_body = masked_};
    const auto methods = methods_of_type(call, own, indexes_);
    if (!methods || methods->callables.size() != 1) return std::nullopt;
    function = methods->callables.front();
  } else {
    if (is_non_target_call_name(node_.language, callee)) return std::nullopt;
    function = called_function(callee);
  }
  if (!function) return std::nullopt;
  return declared_result(context_.callables[*function]);
}

std::optional<std::string_view> BodyScan::assigned_result_type(std::string_view variable) const {
  if (node_.language != "typescript") return std::nullopt;
  const auto callee = assigned_callee(variable, masked_);
  return callee ? result_type(*callee) : std::nullopt;
}

void BodyScan::result_calls() {
  if (node_.language != "typescript") return;
  LineCounter lines(masked_, node_.start_line);
  for (const Regex::Match& m : result_call().find_all(masked_)) {
    const std::string_view name = m.groups[1]->in(masked_);
    const bool own = m.groups[0].has_value();
    const auto type = result_type(
        own ? std::string_view(masked_).substr(m.groups[0]->start, m.groups[1]->end - m.groups[0]->start)
            : name);
    if (!type) continue;
    const ReceiverCall call{.receiver = name,
                            .method = m.groups[3]->in(masked_),
                            .arg_count = arg_count(m),
                            .file_path = node_.file_path,
                            .language = node_.language,
                            .container_fqn = container_,
                            .caller_body = masked_};
    const auto positions = containers_named(indexes_.containers, *type, node_.file_path);
    const std::vector<size_t> methods = methods_in_containers(call, positions, indexes_);
    const uint32_t line = lines.at(m.groups[3]->start);
    for (size_t index : methods) add(context_.callables[index].id, kTypedCallConfidence, line);
  }
}

}  // namespace zarn::indexer::call_resolver::detail
