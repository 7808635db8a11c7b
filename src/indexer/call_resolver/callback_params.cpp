// A TypeScript callback's parameter typed by the function it is passed to: in
// `operate((source, subscriber) => subscriber.next(x))` the callee declares
// `init: (liftedSource: Observable<T>, subscriber: Subscriber<R>) => void`, so `subscriber` is a
// `Subscriber`. The callee is a function the file defines or imports, or a class constructed with `new`
// whose constructor the class body declares. A callee reached through a receiver, or a parameter whose
// declared type is no function type, gives nothing.

#include "base/text.hpp"
#include "indexer/call_resolver/body_scan.hpp"
#include "indexer/call_resolver/receiver_call.hpp"
#include "indexer/call_resolver/text_scan.hpp"

namespace zarn::indexer::call_resolver::detail {
namespace {

constexpr std::string_view kFunctionKeyword = "function";
constexpr std::string_view kNewKeyword = "new";
constexpr std::string_view kConstructor = "constructor";

// The items of the bracketed list that opens at `open` and closes at `close`, split at its top-level
// commas, each trimmed.
std::vector<std::string_view> list_items(std::string_view text, size_t open, size_t close) {
  std::vector<std::string_view> items;
  int depth = 0;
  size_t from = open + 1;
  for (size_t at = open + 1; at < close; ++at) {
    const char c = text[at];
    if (c == '(' || c == '[' || c == '{' || c == '<') ++depth;
    if ((c == ')' || c == ']' || c == '}' || c == '>') && !(c == '>' && at > 0 && text[at - 1] == '='))
      --depth;
    if (c == ',' && depth == 0) {
      items.push_back(text::trim(text.substr(from, at - from)));
      from = at + 1;
    }
  }
  const std::string_view last = text::trim(text.substr(from, close - from));
  if (!last.empty()) items.push_back(last);
  return items;
}

// The parameters of a list, a `this` parameter left out: it is no position of the call.
std::vector<std::string_view> parameters(std::string_view text, size_t open, size_t close) {
  std::vector<std::string_view> items = list_items(text, open, close);
  if (!items.empty() && leading_identifier(items.front()) == "this") items.erase(items.begin());
  return items;
}

// The type after a parameter's name and ":" (`init?: (a: A) => void`), or empty.
std::string_view parameter_type(std::string_view parameter) {
  const size_t colon = parameter.find(':');
  if (colon == std::string_view::npos) return {};
  std::string_view type = text::trim(parameter.substr(colon + 1));
  const size_t equals = type.find(" = ");  // a default value
  return equals == std::string_view::npos ? type : text::trim(type.substr(0, equals));
}

// Whether the name at `at` stands where a parameter list declares one: after "(" or ",", before ",", ")",
// ":", "?" or "=". Most uses do not, and are passed over before any bracket is sought.
bool declares_parameter(std::string_view text, size_t at, size_t size) {
  const std::string_view before = text::trim_end(text.substr(0, at));
  if (before.empty() || (before.back() != '(' && before.back() != ',')) return false;
  const size_t next = skip_whitespace(text, at + size);
  return next < text.size() && std::string_view(",):?=").find(text[next]) != std::string_view::npos;
}

// The "(" that opens the innermost group holding `at`, sought backwards within the window.
std::optional<size_t> enclosing_paren(std::string_view text, size_t at) {
  int depth = 0;
  const size_t stop = at > kParenWindowBytes ? at - kParenWindowBytes : 0;
  for (size_t i = at; i-- > stop;) {
    const char c = text[i];
    if (c == ')' || c == ']' || c == '}') ++depth;
    if (c == '(' || c == '[' || c == '{') {
      if (depth == 0) return c == '(' ? std::optional<size_t>(i) : std::nullopt;
      --depth;
    }
  }
  return std::nullopt;
}

// Where a callback whose parameter list opens at `open` begins, and the index of its parameter `name`:
// `(a, b) => ...`, `async (a) => ...`, `function (a) {` or `function named(a) {`.
struct Callback {
  size_t start;
  size_t parameter;
};
std::optional<Callback> callback_at(std::string_view text, size_t open, std::string_view name) {
  const auto close = find_closing_paren(text, open);
  if (!close) return std::nullopt;
  const std::vector<std::string_view> params = parameters(text, open, *close);
  std::optional<size_t> index;
  for (size_t i = 0; i < params.size(); ++i) {
    if (leading_identifier(params[i]) == name) index = i;
  }
  if (!index) return std::nullopt;
  // The callback's own start: `function` and its name, else `async` or the list of an arrow.
  std::string_view before = text::trim_end(text.substr(0, open));
  std::string_view word = trailing_identifier(before);
  const auto drop_word = [&] { before = text::trim_end(before.substr(0, before.size() - word.size())); };
  if (!word.empty() && word != kFunctionKeyword && word != "async") {
    drop_word();
    word = trailing_identifier(before);
    if (word != kFunctionKeyword) return std::nullopt;  // a call, or a method's declaration
  }
  if (word.empty() || word == "async") {
    const std::string_view after = text.substr(skip_whitespace(text, *close + 1));
    if (!after.starts_with("=>") && !after.starts_with(':')) return std::nullopt;
  }
  if (!word.empty()) drop_word();
  return Callback{before.size(), *index};
}

// The declared type of the parameter at `parameter` of the function type declared for the parameter at
// `argument` of the masked declaration, which begins with or before its parameter list.
std::optional<std::string> declared_callback_parameter(std::string_view declaration, size_t argument,
                                                       size_t parameter) {
  const size_t list = declaration.find('(');
  if (list == std::string_view::npos) return std::nullopt;
  const auto list_close = find_closing_paren(declaration, list);
  if (!list_close) return std::nullopt;
  const std::vector<std::string_view> declared = parameters(declaration, list, *list_close);
  if (argument >= declared.size()) return std::nullopt;
  const std::string_view function_type = parameter_type(declared[argument]);
  if (!function_type.starts_with('(')) return std::nullopt;
  const auto inner_close = find_closing_paren(function_type, 0);
  if (!inner_close) return std::nullopt;
  const std::vector<std::string_view> inner = parameters(function_type, 0, *inner_close);
  if (parameter >= inner.size()) return std::nullopt;
  const auto type = leading_type_name(parameter_type(inner[parameter]));
  if (!type) return std::nullopt;
  return std::string(*type);
}

}  // namespace

std::optional<std::string> BodyScan::callback_parameter_type(std::string_view name, size_t use) const {
  if (node_.language != "typescript") return std::nullopt;
  const std::string_view text = masked_;
  // The last callback before the use that declares the name: the nearest one of an enclosing scope, unless
  // a closed sibling stands between (rare enough to give up then).
  std::optional<Callback> nearest;
  for (size_t at = find_whole_word(text, name); at < use; at = find_whole_word(text, name, at + 1)) {
    if (!declares_parameter(text, at, name.size())) continue;
    if (const auto open = enclosing_paren(text, at)) {
      if (const auto callback = callback_at(text, *open, name)) nearest = callback;
    }
  }
  if (!nearest) return std::nullopt;
  const Callback* callback = &*nearest;
  // The call the callback is an argument of, and the argument's position.
  const auto call_open = enclosing_paren(text, callback->start);
  if (!call_open) return std::nullopt;
  // Commas before the callback count its place; a condition before it (`s ? (a) => x : ...`) does not.
  const std::string_view preceding = text::trim_end(text.substr(0, callback->start));
  size_t argument = list_items(text, *call_open, callback->start).size();
  if (argument > 0 && !preceding.ends_with(',')) --argument;
  std::string_view callee_text = text::trim_end(text.substr(0, *call_open));
  if (callee_text.ends_with('>')) {  // type arguments: `new Observable<T>(`
    const size_t lt = callee_text.rfind('<');
    if (lt == std::string_view::npos) return std::nullopt;
    callee_text = text::trim_end(callee_text.substr(0, lt));
  }
  const std::string_view callee = trailing_identifier(callee_text);
  if (callee.empty() || callee.find('.') != std::string_view::npos) return std::nullopt;
  const std::string_view before = text::trim_end(callee_text.substr(0, callee_text.size() - callee.size()));
  if (trailing_identifier(before) == kNewKeyword) {
    for (size_t position : containers_named(indexes_.containers, callee, node_.file_path)) {
      const std::string_view body = indexes_.containers.items[position].masked_body;
      const size_t found = find_whole_word(body, kConstructor);
      if (found != std::string_view::npos)
        return declared_callback_parameter(body.substr(found), argument, callback->parameter);
    }
  } else if (const auto function = called_function(callee)) {
    const db::Node& node = context_.callables[*function];
    if (!node.raw_body) return std::nullopt;
    return declared_callback_parameter(
        parser::code_mask::mask_comments_and_strings(*node.raw_body, node.language), argument,
        callback->parameter);
  }
  return std::nullopt;
}

}  // namespace zarn::indexer::call_resolver::detail
