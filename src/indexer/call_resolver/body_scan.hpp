#pragma once
// Internal to the call scan: the state of one body's scan and its three passes, split over the files
// call_sites.cpp (self/this, receiver and chained calls), bare_calls.cpp (the ladder of bare calls),
// result_calls.cpp (methods of what a call returns) and go_calls.cpp (Go's package functions and methods
// of what a call, conversion or type assertion gives).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/regex.hpp"
#include "indexer/call_resolver/call_sites.hpp"
#include "indexer/call_resolver/call_text.hpp"
#include "indexer/call_resolver/edge_candidates.hpp"
#include "indexer/call_resolver/python_annotations.hpp"
#include "parser/code_mask.hpp"

namespace zarn::indexer::call_resolver::detail {

// The confidence of each rung of the ladders.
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

// Languages in which a bare call never reaches a method: a method is reached only through a receiver
// (in a script, `this.m()`; a bare `m()` inside the class is whatever the scope outside binds).
inline bool bare_calls_reach_members(std::string_view language) {
  return language != "go" && language != "python" && language != "javascript" && language != "typescript";
}

// A Go type as written (`T`, `pkg.T`, or a function's result `pkg.F(`) and the file it is written in.
struct GoTypeAt {
  std::string_view file;
  std::string_view type;
};

// One callable's scan. The body is masked once and read by all three passes.
class BodyScan {
public:
  BodyScan(const ScanContext& context, size_t index, ReceiverTypeCache& cache)
      : context_(context),
        indexes_(context.indexes),
        node_(context.callables[index]),
        cache_(cache),
        masked_(masked_body(node_)),
        container_(container_fqn(node_.fqn)) {}

  std::vector<db::Edge> run() {
    self_calls();
    property_reads();
    bare_calls();
    receiver_calls();
    chained_calls();
    result_calls();
    go_result_calls();
    return std::move(edges_);
  }

private:
  // The body with its comments and strings blanked; a Python body keeps its quoted annotations' names.
  static std::string masked_body(const db::Node& node) {
    std::string masked = parser::code_mask::mask_comments_and_strings(*node.raw_body, node.language);
    if (node.language == "python") restore_quoted_annotations(masked, *node.raw_body);
    return masked;
  }

  void add(std::string_view target_id, float confidence, std::optional<uint32_t> line) {
    // In Python, Go and the scripts a body's call that reaches the callable itself is recursion: a bare
    // name reaches only module-level or package functions, never the method it is written in, and a
    // method is reached only through a receiver. Elsewhere a bare name may reach a member, and the
    // callable's own name there is as often a namesake's.
    if (target_id == node_.id && bare_calls_reach_members(node_.language)) return;
    edges_.push_back({.source_id = node_.id,
                      .target_id = std::string(target_id),
                      .type = std::string(kCallsEdge),
                      .call_site_line = line,
                      .confidence = confidence});
  }
  void add_fqn(std::string_view fqn, float confidence, std::optional<uint32_t> line) {
    if (const auto id = node_id_for_fqn(fqn, indexes_.id_by_fqn, context_.db)) add(*id, confidence, line);
  }

  // The one callable among the candidates whose fixed parameter count equals the call's argument count.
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

  void self_calls();
  void self_calls_of(const Regex& pattern);
  void object_self_calls();
  // Python's `self.name` and `cls.name` reads of a property, whose getter they run.
  void property_reads();
  void bare_calls();
  void receiver_calls();
  void chained_calls();
  // `f(...).m(` in TypeScript: `m` of the class that `f` declares it returns.
  void result_calls();
  // The class that the parameter `name` of the callback around offset `use` has by the declared parameter
  // type of the function or constructor the callback is passed to (TypeScript).
  std::optional<std::string> callback_parameter_type(std::string_view name, size_t use) const;
  // The class named by the declared result of a TypeScript callee: `f`, or `this.f` of the caller's class.
  std::optional<std::string_view> result_type(std::string_view callee) const;
  // The class named by the declared result of the call a TypeScript local is declared with.
  std::optional<std::string_view> assigned_result_type(std::string_view variable) const;
  // The one top-level function of that name that the caller's file defines, else imports.
  std::optional<size_t> called_function(std::string_view name) const;
  void add_resolved(const std::optional<ReceiverResolution>& resolved, uint32_t line) {
    if (!resolved) return;
    for (size_t index : resolved->callables) add(context_.callables[index].id, resolved->confidence, line);
  }
  ReceiverCall receiver_call(std::string_view receiver, std::string_view method,
                             const Regex::Match& m) const {
    return {.receiver = receiver,
            .method = method,
            .arg_count = arg_count(m),
            .file_path = node_.file_path,
            .language = node_.language,
            .container_fqn = container_,
            .caller_body = masked_};
  }
  // Whether the callable is in a language the caller's can call.
  bool callable_from_here(std::string_view fqn) const;
  // Whether a qualified call whose receiver is no module may reach the one callable of its method's name:
  // one the caller's language can call, and no method of the language's own types.
  bool reaches_by_name(std::string_view method, std::string_view fqn) const;
  // A call qualified by an imported module reaches the namesakes that lie in it, whatever lies elsewhere;
  // a module the index does not hold gives none.
  void module_calls(const ModuleBinding& module, std::string_view name, uint32_t line);
  // `module.Widget(...)` constructs the one class of that name in the module.
  void module_class(const ModuleBinding& module, std::string_view name, uint32_t line);
  // Same-class preference, then arity, among the same-file candidates of a bare call.
  void narrow(std::vector<const CallableEntry*>& candidates, const Regex::Match& m) const;
  // The id of the class of that name declared in the caller's file: a call of it constructs one.
  std::optional<std::string_view> class_in_file(std::string_view name) const;
  std::optional<ImportTargetRef> imported_target(std::string_view name) const;
  // The repository-wide rung of a bare call: the callables of that name anywhere, or only in `within`.
  void namesakes(std::string_view name, uint32_t line, const std::vector<ModuleBinding>* within = nullptr);
  // Python's rungs past the file: what the file's imports bind the name to.
  void python_imported(std::string_view name, uint32_t line);
  // Go's last rung: the functions of that name in the caller's package.
  void package_functions(std::string_view name, uint32_t line);
  // Go: a method called on a call's result, by the type its callee declares.
  void go_result_calls();
  // The types the Go call whose ")" stands at `close` may give, each with the file whose imports qualify
  // it.
  std::vector<GoTypeAt> call_result_types(size_t close, size_t depth) const;

  const ScanContext& context_;
  const CallResolverIndexes& indexes_;
  const db::Node& node_;
  ReceiverTypeCache& cache_;
  const std::string masked_;
  const std::optional<std::string_view> container_;
  std::vector<db::Edge> edges_;
};

// The three call-site patterns, compiled on first use.
struct CallPatterns {
  Regex self_call;
  Regex class_call;  // Python's `cls.m(`
  Regex bare_call;
  Regex script_bare_call;  // JavaScript's and TypeScript's, with spreads and type arguments
  Regex receiver_call;
  Regex super_call;    // Python's `super().m(` and `super(C, self).m(`
  Regex chained_call;  // `a.b.m(`
  Regex self_read;     // `self.name` neither called nor assigned
};
const CallPatterns& patterns();

}  // namespace zarn::indexer::call_resolver::detail
