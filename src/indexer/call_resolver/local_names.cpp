#include "indexer/call_resolver/local_names.hpp"

#include <algorithm>
#include <array>

#include "base/regex.hpp"
#include "base/text.hpp"

namespace zarn::indexer::call_resolver {
namespace {

enum class Family { none, go, python, script };

Family family_of(std::string_view language) {
  if (language == "go") return Family::go;
  if (language == "python") return Family::python;
  if (language == "javascript" || language == "typescript") return Family::script;
  return Family::none;
}

// A parameter list is read at most this far, as call_arg_count reads an argument list.
constexpr size_t kParenWindow = 4000;

// The offset of the ")" that closes the "(" at `open`; none beyond the window.
std::optional<size_t> closing_paren(std::string_view text, size_t open) {
  size_t depth = 0;
  for (size_t i = open; i < text.size() && i - open < kParenWindow; ++i) {
    if (text[i] == '(') ++depth;
    if (text[i] == ')' && --depth == 0) return i;
  }
  return std::nullopt;
}

bool is_word(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

// Every identifier of a list that does not follow a ":" (a type or a renaming's source) or a "=" (a default
// value) at its own nesting level: `a, b int`, `self, *args, key=None`, `{a, b}: Props`.
void add_listed(std::string_view list, std::vector<std::string_view>& out) {
  bool skipping = false;  // inside a type or a default, up to the next top-level ","
  int depth = 0;
  for (size_t i = 0; i < list.size();) {
    const char c = list[i];
    if (c == '(' || c == '[' || c == '<') ++depth;
    if ((c == ')' || c == ']' || c == '>') && depth > 0) --depth;
    if (depth == 0 && c == ',') skipping = false;
    if (depth == 0 && (c == ':' || c == '=')) skipping = true;
    if (!is_word(c)) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < list.size() && is_word(list[end])) ++end;
    const bool first_of_item = !skipping && depth == 0;
    if (first_of_item && !(list[i] >= '0' && list[i] <= '9')) out.push_back(list.substr(i, end - i));
    // In Go the name comes first and its type follows after a blank: `p []byte`.
    if (first_of_item) skipping = true;
    i = end;
  }
}

struct Binders {
  std::vector<Regex> names;  // group 1 is one name
  std::vector<Regex> lists;  // group 1 is a list of names
  Regex heads;               // a nested head; its "(" ends the match
};

template <size_t N>
std::vector<Regex> compile(const std::array<std::string_view, N>& patterns) {
  std::vector<Regex> compiled;
  for (std::string_view pattern : patterns) compiled.emplace_back(pattern);
  return compiled;
}

Binders make_binders(Family family) {
  switch (family) {
    case Family::go:
      return {.names = compile(std::array<std::string_view, 1>{R"(\bvar\s+(\w+))"}),
              .lists = compile(std::array<std::string_view, 1>{R"((?<![.\w])(\w+(?:\s*,\s*\w+)*)\s*:=)"}),
              .heads = Regex(R"(\bfunc\s*(?:\([^()]*\)\s*)?\w*\s*\()")};
    case Family::python:
      return {
          .names = compile(std::array<std::string_view, 2>{R"(\b(?:def|class)\s+(\w+))", R"(\bas\s+(\w+))"}),
          .lists = compile(std::array<std::string_view, 3>{R"((?m)^[ \t]*(\w+(?:\s*,\s*\w+)*)\s*=(?!=))",
                                                           R"(\bfor\s+\(?(\w+(?:\s*,\s*\w+)*)\)?\s+in\b)",
                                                           R"(\blambda\b([^:]*):)"}),
          .heads = Regex(R"(\bdef\s+\w+\s*\()")};
    default:
      return {
          .names = compile(
              std::array<std::string_view, 4>{R"(\b(?:const|let|var)\s+(\w+))", R"(\bfunction\s*\*?\s*(\w+))",
                                              R"(\bcatch\s*\(\s*(\w+))", R"((?<![.\w])(\w+)\s*=>)"}),
          .lists = compile(std::array<std::string_view, 2>{R"(\b(?:const|let|var)\s*[{\[]([^}\]]*)[}\]])",
                                                           R"(\(([^()]*)\)\s*(?::\s*[\w.<>\[\]| ]+)?\s*=>)"}),
          .heads = Regex(R"(\bfunction\s*\*?\s*\w*\s*\()")};
  }
}

const Binders& binders(Family family) {
  static const Binders go = make_binders(Family::go);
  static const Binders python = make_binders(Family::python);
  static const Binders script = make_binders(Family::script);
  return family == Family::go ? go : family == Family::python ? python : script;
}

}  // namespace

std::vector<std::string_view> bound_names(std::string_view masked, std::string_view language,
                                          size_t head_end) {
  const Family family = family_of(language);
  if (family == Family::none) return {};
  const Binders& b = binders(family);
  std::vector<std::string_view> names;
  for (const Regex& pattern : b.names) {
    for (const Regex::Match& m : pattern.find_all(masked)) {
      if (m.groups[0]->start > head_end) names.push_back(m.groups[0]->in(masked));
    }
  }
  for (const Regex& pattern : b.lists) {
    for (const Regex::Match& m : pattern.find_all(masked)) add_listed(m.groups[0]->in(masked), names);
  }
  // The parameters of the body's own head and of every nested one.
  std::vector<size_t> opens;
  for (const Regex::Match& m : b.heads.find_all(masked)) opens.push_back(m.span.end - 1);
  if (const size_t first = masked.find('('); first != std::string_view::npos) opens.push_back(first);
  for (size_t open : opens) {
    if (const auto close = closing_paren(masked, open))
      add_listed(masked.substr(open + 1, *close - open - 1), names);
  }
  std::ranges::sort(names);
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<std::string_view> python_body_imports(std::string_view masked) {
  static const Regex kFrom(R"(\bfrom\s+[\w.]+\s+import\s+\(?([\w \t,]+))");
  static const Regex kImport(R"((?<!\S)import\s+(\w+)(?:\s+as\s+(\w+))?)");
  std::vector<std::string_view> names;
  for (const Regex::Match& m : kFrom.find_all(masked)) {
    // `a, b as c`: each item binds its last word.
    std::string_view list = m.groups[0]->in(masked);
    while (!list.empty()) {
      const size_t comma = list.find(',');
      const std::string_view item = text::trim(list.substr(0, comma));
      const size_t space = item.find_last_of(" \t");
      if (!item.empty()) names.push_back(space == std::string_view::npos ? item : item.substr(space + 1));
      list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    }
  }
  for (const Regex::Match& m : kImport.find_all(masked)) {
    // The "import" of a `from` statement was read above.
    const std::string_view before = text::trim_end(masked.substr(0, m.span.start));
    const size_t line = before.rfind('\n');
    if (text::trim(before.substr(line == std::string_view::npos ? 0 : line + 1)).starts_with("from "))
      continue;
    names.push_back((m.groups[1] ? m.groups[1] : m.groups[0])->in(masked));
  }
  std::ranges::sort(names);
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

bool is_declaration_head(std::string_view masked, size_t name_start, size_t open, std::string_view language) {
  const Family family = family_of(language);
  if (family == Family::none) return false;
  std::string_view before = masked.substr(0, name_start);
  while (!before.empty() && (before.back() == ' ' || before.back() == '\t' || before.back() == '*'))
    before.remove_suffix(1);
  static constexpr std::array<std::string_view, 4> kKeywords{"def", "class", "function", "func"};
  for (std::string_view keyword : kKeywords) {
    if (before.ends_with(keyword) &&
        (before.size() == keyword.size() || !is_word(before[before.size() - keyword.size() - 1])))
      return true;
  }
  if (family != Family::script) return false;
  const auto close = closing_paren(masked, open);
  if (!close) return false;
  const size_t next = masked.find_first_not_of(" \t\r\n", *close + 1);
  if (next == std::string_view::npos) return false;
  if (masked[next] == '{') return true;
  // A TypeScript method's declared result, `get(key: K): V {`: a type, then the body on that line.
  if (masked[next] != ':') return false;
  const size_t end = masked.find_first_of("{;\n=()", next + 1);
  return end != std::string_view::npos && masked[end] == '{' &&
         !text::trim(masked.substr(next + 1, end - next - 1)).empty();
}

}  // namespace zarn::indexer::call_resolver
