// Receiver types read from source text: assignments, annotations and declarations.

#include <algorithm>
#include <array>

#include "base/text.hpp"
#include "indexer/call_resolver/receiver_call.hpp"
#include "indexer/call_resolver/text_scan.hpp"

namespace zarn::indexer::call_resolver {
namespace {

// Sorted by bytes, for binary search.
constexpr std::array<std::string_view, 142> kDeclarationKeywords{
    "abstract",  "and",      "any",       "as",           "ascending",  "assert",      "async",
    "await",     "base",     "break",     "by",           "case",       "catch",       "checked",
    "class",     "const",    "continue",  "convenience",  "covariant",  "data",        "def",
    "default",   "defer",    "delegate",  "descending",   "do",         "dynamic",     "elif",
    "else",      "enum",     "equals",    "event",        "explicit",   "extends",     "extension",
    "extern",    "external", "factory",   "fallthrough",  "false",      "fileprivate", "final",
    "fixed",     "for",      "foreach",   "from",         "fun",        "get",         "goto",
    "group",     "guard",    "if",        "implements",   "implicit",   "import",      "in",
    "indirect",  "init",     "inner",     "inout",        "instanceof", "interface",   "internal",
    "into",      "is",       "join",      "late",         "lateinit",   "lazy",        "let",
    "lock",      "match",    "mixin",     "mut",          "mutating",   "nameof",      "namespace",
    "native",    "new",      "nil",       "nonmutating",  "not",        "null",        "object",
    "of",        "on",       "open",      "operator",     "or",         "orderby",     "out",
    "override",  "package",  "params",    "partial",      "private",    "protected",   "public",
    "readonly",  "record",   "ref",       "repeat",       "required",   "rethrows",    "return",
    "sealed",    "select",   "set",       "sizeof",       "some",       "stackalloc",  "static",
    "struct",    "super",    "switch",    "synchronized", "then",       "this",        "throw",
    "throws",    "trait",    "transient", "true",         "try",        "typealias",   "typeof",
    "unchecked", "unowned",  "unsafe",    "using",        "val",        "value",       "var",
    "virtual",   "void",     "volatile",  "weak",         "when",       "where",       "while",
    "with",      "yield"};
static_assert(std::ranges::is_sorted(kDeclarationKeywords));

constexpr std::array<std::string_view, 5> kBareConstructorLanguages{"dart", "swift", "scala", "kotlin",
                                                                    "python"};
constexpr std::array<std::string_view, 5> kAnnotationLanguages{"swift", "scala", "kotlin", "python",
                                                               "typescript"};
// Languages that write no type before a variable's name.
constexpr std::array<std::string_view, 4> kNoTypeBeforeName{"python", "typescript", "javascript", "go"};
constexpr std::string_view kNewKeyword = "new ";

template <size_t N>
bool is_one_of(std::string_view value, const std::array<std::string_view, N>& list) {
  return std::ranges::find(list, value) != list.end();
}

std::string_view after_whitespace(std::string_view text) {
  return text.substr(skip_whitespace(text, 0));
}

bool starts_uppercase(std::string_view name) {
  size_t pos = 0;
  const char32_t c = text::decode(name, pos);
  return (c >= 'A' && c <= 'Z') || text::is_uppercase(c);
}

// `Type(` or `Type<...>(` at the start of the value: the constructed type.
std::optional<std::string_view> constructed_type(std::string_view value) {
  const std::string_view token = leading_identifier(value);
  if (token.empty()) return std::nullopt;
  size_t pos = token.size();
  if (pos < value.size() && value[pos] == '<') {
    const auto past = skip_balanced(value, pos, '<', '>');
    if (!past) return std::nullopt;
    pos = *past;
  }
  pos = skip_whitespace(value, pos);
  if (pos >= value.size() || value[pos] != '(') return std::nullopt;
  const auto type = leading_type_name(token);
  if (!type || !starts_uppercase(*type)) return std::nullopt;
  return type;
}

std::optional<std::string_view> assigned_type(std::string_view rest, std::string_view language) {
  if (!rest.starts_with('=') || rest.starts_with("==")) return std::nullopt;
  std::string_view value = after_whitespace(rest.substr(1));
  if (value.starts_with(kNewKeyword))
    return constructed_type(after_whitespace(value.substr(kNewKeyword.size())));
  if (!is_one_of(language, kBareConstructorLanguages)) return std::nullopt;
  return constructed_type(value);
}

// The type written before the name: `Order x`, `List<Order> x`, `Order[] x`, `Order? x`.
std::optional<std::string_view> declared_type(std::string_view prefix) {
  prefix = text::trim_end(prefix);
  if (prefix.ends_with('?')) prefix.remove_suffix(1);
  if (prefix.ends_with(']')) {
    const size_t open = prefix.rfind('[');
    if (open == std::string_view::npos) return std::nullopt;
    prefix = prefix.substr(0, open);
  }
  if (prefix.ends_with('>')) {
    size_t depth = 0;
    size_t cut = std::string_view::npos;
    for (size_t i = prefix.size(); i-- > 0;) {
      if (prefix[i] == '>') {
        ++depth;
      } else if (prefix[i] == '<' && depth > 0 && --depth == 0) {
        cut = i;
        break;
      }
    }
    if (cut == std::string_view::npos) return std::nullopt;
    prefix = prefix.substr(0, cut);
  }
  const std::string_view token = trailing_identifier(prefix);
  const size_t dot = token.rfind('.');
  const std::string_view type = dot == std::string_view::npos ? token : token.substr(dot + 1);
  if (type.empty() || is_declaration_keyword(type) || text::is_ascii_digit(type.front())) return std::nullopt;
  return type;
}

// A Go type as written, its package qualifier kept: `T` or `pkg.T`.
std::optional<std::string_view> go_type_name(std::string_view text) {
  const std::string_view token = leading_identifier(text);
  if (!leading_type_name(token) || std::ranges::count(token, '.') > 1) return std::nullopt;
  return token;
}

// Whether what follows a Go value ends it: the end of the line or a ";", past a masked comment.
bool go_value_ends(std::string_view rest) {
  const std::string_view line = text::trim(rest.substr(0, rest.find('\n')));
  return line.empty() || line.starts_with(';');
}

// Go: `x := &T{`, `x := T{`, `x := new(T)` (also with "=") and `x T` or `x *T` (a receiver, parameter,
// field or `var`).
std::optional<std::string_view> go_type(std::string_view rest, bool spaced) {
  // `x, err := f()`: the first of the results; `x, y *T`: the type of the group.
  while (rest.starts_with(',')) {
    const std::string_view next = after_whitespace(rest.substr(1));
    const std::string_view past_name = next.substr(leading_identifier(next).size());
    rest = after_whitespace(past_name);
    spaced = rest.size() < past_name.size();
  }
  if (rest.starts_with(":=") || (rest.starts_with('=') && !rest.starts_with("=="))) {
    std::string_view value = after_whitespace(rest.substr(rest.starts_with(":=") ? 2 : 1));
    if (value.starts_with('&')) value = after_whitespace(value.substr(1));
    if (value.starts_with("new(")) return go_type_name(after_whitespace(value.substr(4)));
    const std::string_view token = leading_identifier(value);
    if (token.empty() || token.size() >= value.size()) return std::nullopt;
    // `f(` or `pkg.F(`: the function's declared result, which the caller looks up.
    if (value[token.size()] == '(' && std::ranges::count(token, '.') <= 1)
      return value.substr(0, token.size() + 1);
    // `x.f` alone: the field's declared type, which the caller looks up.
    if (std::ranges::count(token, '.') == 1 && go_value_ends(value.substr(token.size()))) return token;
    if (value[token.size()] != '{') return std::nullopt;
    return go_type_name(token);
  }
  if (!spaced) return std::nullopt;
  if (rest.starts_with('*')) rest = rest.substr(1);
  const std::string_view token = leading_identifier(rest);
  if (token.empty() || (token.size() < rest.size() && rest[token.size()] == '(')) return std::nullopt;
  return go_type_name(token);
}

bool whitespace_before(std::string_view text, size_t at) {
  if (at == 0) return false;
  size_t start = at - 1;
  while (start > 0 && !text::is_char_boundary(text, start)) --start;
  return text::is_whitespace(text::decode(text, start));
}

std::optional<std::string_view> type_in(std::string_view variable, std::string_view text,
                                        std::string_view language) {
  for (size_t at = find_whole_word(text, variable); at != std::string_view::npos;
       at = find_whole_word(text, variable, at + 1)) {
    const std::string_view after = text.substr(at + variable.size());
    const std::string_view rest = after_whitespace(after);
    if (language == "go") {
      if (auto type = go_type(rest, rest.size() < after.size())) return type;
      continue;
    }
    if (auto type = assigned_type(rest, language)) return type;
    if (is_one_of(language, kAnnotationLanguages) && rest.starts_with(':')) {
      if (auto type = leading_type_name(after_whitespace(rest.substr(1)))) return type;
    }
    if (!is_one_of(language, kNoTypeBeforeName) && whitespace_before(text, at)) {
      if (auto type = declared_type(text.substr(0, at))) return type;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string_view> go_result_type(std::string_view body) {
  if (!body.starts_with("func ")) return std::nullopt;
  // A method's receiver, `func (t *T) Name(`, stands before its name.
  size_t from = skip_whitespace(body, 4);
  if (from < body.size() && body[from] == '(') {
    const auto past = skip_balanced(body, from, '(', ')');
    if (!past) return std::nullopt;
    from = *past;
  }
  size_t pos = body.find('(', from);
  if (pos == std::string_view::npos) return std::nullopt;
  if (const size_t bracket = body.find('[', from); bracket < pos) {
    const auto past = skip_balanced(body, bracket, '[', ']');
    if (!past) return std::nullopt;
    pos = skip_whitespace(body, *past);
  }
  const auto past = skip_balanced(body, pos, '(', ')');
  if (!past) return std::nullopt;
  std::string_view result = after_whitespace(body.substr(*past));
  if (result.starts_with('(')) result = after_whitespace(result.substr(1));
  if (result.starts_with('*')) result = after_whitespace(result.substr(1));
  return go_type_name(result);
}

bool is_declaration_keyword(std::string_view word) {
  return std::ranges::binary_search(kDeclarationKeywords, word);
}

std::optional<std::string_view> leading_type_name(std::string_view text) {
  const std::string_view token = leading_identifier(text);
  const size_t dot = token.rfind('.');
  const std::string_view type = dot == std::string_view::npos ? token : token.substr(dot + 1);
  if (type.empty() || is_declaration_keyword(type)) return std::nullopt;
  return type;
}

std::optional<std::string> infer_receiver_type(std::string_view variable, std::string_view first,
                                               std::string_view second, std::string_view language) {
  for (std::string_view text : {first, second}) {
    if (auto type = type_in(variable, text, language)) return std::string(*type);
  }
  return std::nullopt;
}

}  // namespace zarn::indexer::call_resolver
