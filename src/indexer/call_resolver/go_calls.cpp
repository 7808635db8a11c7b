// Go's bare calls: a function of the caller's own package, which is its folder, and of a file built for
// the caller's system. Go's calls on a call's result, `n.Type().IsSlice()`: a method of the type the
// callee declares as its result.

#include <algorithm>

#include "base/text.hpp"
#include "indexer/call_resolver/body_scan.hpp"
#include "indexer/call_resolver/go_build.hpp"
#include "indexer/call_resolver/go_files.hpp"

namespace zarn::indexer::call_resolver::detail {
namespace {

// Two or three functions of one name in a package are files for different systems; more are too many.
constexpr size_t kMaxPackageNamesakes = 3;
// A chain `a.B().C().D()` is followed this many calls back from its last.
constexpr size_t kMaxChainDepth = 4;

// A method called on what the expression before its "." gives: `x.M(…).N(`, `pkg.F(…).N(`, `f(…).N(`,
// `T(x).N(` and `x.(*T).N(`.
const Regex& result_call_pattern() {
  static const Regex pattern(R"(\)\s*\.\s*([A-Za-z_]\w*)\s*\()");
  return pattern;
}

bool is_identifier_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The "(" that the ")" at `close` closes, in masked text.
std::optional<size_t> opening_paren(std::string_view text, size_t close) {
  size_t depth = 0;
  for (size_t i = close + 1; i-- > 0;) {
    if (text[i] == ')') {
      ++depth;
    } else if (text[i] == '(' && --depth == 0) {
      return i;
    }
  }
  return std::nullopt;
}

// Where the text before `end` ends once blanks and line breaks are passed: a chain may go on past the
// "." that ends a line.
size_t past_blanks_before(std::string_view text, size_t end) {
  while (end > 0 &&
         (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\n' || text[end - 1] == '\r'))
    --end;
  return end;
}

// The identifier that ends right before `end`, past blanks.
std::string_view identifier_before(std::string_view text, size_t end) {
  end = past_blanks_before(text, end);
  size_t start = end;
  while (start > 0 && is_identifier_byte(text[start - 1])) --start;
  return text.substr(start, end - start);
}

// Whether the fqn names a top-level function of a file directly in `folder`.
bool is_package_function(std::string_view fqn, std::string_view folder) {
  const size_t separator = fqn.find("::");
  return separator != std::string_view::npos && !container_fqn(fqn) &&
         go_package_of(fqn.substr(0, separator)) == folder;
}

}  // namespace

std::vector<GoTypeAt> BodyScan::call_result_types(size_t close, size_t depth) const {
  const auto open = opening_paren(masked_, close);
  if (!open || depth > kMaxChainDepth) return {};
  const std::string_view text = masked_;
  const size_t before = past_blanks_before(text, *open);
  // `x.(*T)`: the asserted type.
  if (before > 0 && text[before - 1] == '.') {
    std::string_view asserted = text::trim(text.substr(*open + 1, close - *open - 1));
    if (asserted.starts_with('*')) asserted = text::trim(asserted.substr(1));
    return {{node_.file_path, asserted}};
  }
  const std::string_view callee = identifier_before(text, before);
  if (callee.empty()) return {};
  const size_t callee_at = static_cast<size_t>(callee.data() - text.data());
  const size_t joint = past_blanks_before(text, callee_at);
  if (joint == 0 || text[joint - 1] != '.') {
    // `f(…)` is the function's result; `T(x)` converts to T.
    return {{node_.file_path, text.substr(callee_at, callee.size() + 1)}, {node_.file_path, callee}};
  }
  const size_t dot = past_blanks_before(text, joint - 1);
  std::vector<size_t> methods;
  ReceiverCall call{.method = callee,
                    .file_path = node_.file_path,
                    .language = node_.language,
                    .container_fqn = container_,
                    .caller_body = masked_};
  if (dot > 0 && text[dot - 1] == ')') {
    for (const GoTypeAt& type : call_result_types(dot - 1, depth + 1)) {
      call.file_path = type.file;
      if (const auto found = methods_of_type(call, type.type, indexes_))
        methods.insert(methods.end(), found->callables.begin(), found->callables.end());
    }
  } else {
    const std::string_view receiver = identifier_before(text, dot);
    const size_t receiver_at = static_cast<size_t>(receiver.data() - text.data());
    if (receiver.empty() || (receiver_at > 0 && text[receiver_at - 1] == '.')) return {};
    // `pkg.F(…)`: the function's result, looked up where the function is.
    if (indexes_.import_bindings.find(node_.file_path, receiver))
      return {{node_.file_path, text.substr(receiver_at, callee_at + callee.size() + 1 - receiver_at)}};
    call.receiver = receiver;
    if (const auto found = resolve_receiver_call(call, indexes_, cache_)) methods = found->callables;
  }
  std::vector<GoTypeAt> types;
  for (size_t index : methods) {
    if (!indexes_.go_results[index].empty())
      types.push_back({indexes_.files[index], indexes_.go_results[index]});
  }
  return types;
}

void BodyScan::go_result_calls() {
  if (node_.language != "go") return;
  LineCounter lines(masked_, node_.start_line);
  for (const Regex::Match& m : result_call_pattern().find_all(masked_)) {
    const std::string_view method = m.groups[0]->in(masked_);
    const uint32_t line = lines.at(m.groups[0]->start);
    ReceiverCall call{.method = method,
                      .arg_count = arg_count(m),
                      .language = node_.language,
                      .container_fqn = container_,
                      .caller_body = masked_};
    for (const GoTypeAt& type : call_result_types(m.span.start, 0)) {
      call.file_path = type.file;
      if (const auto found = methods_of_type(call, type.type, indexes_)) {
        add_resolved(found, line);
        break;
      }
    }
  }
}

void BodyScan::package_functions(std::string_view name, uint32_t line) {
  const auto found = indexes_.callables_by_name.find(name);
  if (found == indexes_.callables_by_name.end()) return;
  const std::string_view folder = go_package_of(node_.file_path);
  std::vector<std::string_view> fqns;
  for (std::string_view fqn : found->second) {
    const auto language = indexes_.language_by_fqn.find(fqn);
    if (is_package_function(fqn, folder) && language != indexes_.language_by_fqn.end() &&
        language->second == node_.language)
      fqns.push_back(fqn);
  }
  // Files of one package may each define the function for another system: a file built for one system
  // calls none built only for another.
  keep_built_with(indexes_.go_builds, node_.file_path, fqns,
                  [](std::string_view fqn) { return fqn.substr(0, fqn.find("::")); });
  if (fqns.size() > kMaxPackageNamesakes) return;
  const float confidence = fqns.size() == 1 ? Confidence::unique_name : Confidence::several_in_file;
  for (std::string_view fqn : fqns) add_fqn(fqn, confidence, line);
}

}  // namespace zarn::indexer::call_resolver::detail
