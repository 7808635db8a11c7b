// The import statements of Go, Python, JavaScript and TypeScript files, read from their text without a
// syntax tree: each language's import forms are few and stand at the start of a statement.

#include <algorithm>

#include "base/regex.hpp"
#include "base/text.hpp"
#include "indexer/call_resolver/import_bindings.hpp"

namespace zarn::indexer::call_resolver {
namespace {

// A Go package's name as its importers use it: the path's last element, without a major-version element
// ("gopkg.in/yaml.v3", "example.com/mod/v2").
std::string go_package_name(std::string_view path) {
  std::vector<std::string_view> parts = text::split(path, '/');
  while (parts.size() > 1 && parts.back().size() > 1 && parts.back()[0] == 'v' &&
         std::ranges::all_of(parts.back().substr(1), [](char c) { return c >= '0' && c <= '9'; }))
    parts.pop_back();
  std::string_view name = parts.empty() ? path : parts.back();
  if (const size_t dot = name.find(".v"); dot != std::string_view::npos) name = name.substr(0, dot);
  if (name.starts_with("go-")) name.remove_prefix(3);
  return std::string(name);
}

// One Go import spec: `"path"`, `alias "path"`; a dot or blank import binds no name.
void add_go_spec(std::string_view spec, std::vector<ImportStatement>& out) {
  spec = text::trim(spec);
  const size_t quote = spec.find('"');
  if (quote == std::string_view::npos) return;
  const size_t end = spec.find('"', quote + 1);
  if (end == std::string_view::npos) return;
  const std::string_view path = spec.substr(quote + 1, end - quote - 1);
  const std::string_view alias = text::trim(spec.substr(0, quote));
  if (alias == "." || alias == "_" || path.empty()) return;
  out.push_back(
      {.name = alias.empty() ? go_package_name(path) : std::string(alias), .module = std::string(path)});
}

// The import declarations come first, after the package clause; the first other declaration ends them.
// A block comment, such as a cgo preamble of C code, is passed over.
void read_go(std::string_view text, std::vector<ImportStatement>& out) {
  bool in_block = false;
  bool in_comment = false;
  for (std::string_view line : text::split(text, '\n')) {
    line = text::trim(line);
    if (in_comment || line.starts_with("/*")) {
      const size_t close = line.find("*/");
      in_comment = close == std::string_view::npos;
      if (in_comment) continue;
      line = text::trim(line.substr(close + 2));
    }
    if (const size_t comment = line.find("//"); comment != std::string_view::npos && line.find('"') > comment)
      line = text::trim(line.substr(0, comment));
    if (in_block) {
      if (line.starts_with(')')) {
        in_block = false;
      } else {
        add_go_spec(line, out);
      }
      continue;
    }
    if (line.starts_with("func ") || line.starts_with("type ") || line.starts_with("var ") ||
        line.starts_with("const "))
      return;
    if (!line.starts_with("import")) continue;
    std::string_view rest = text::trim(line.substr(6));
    if (rest.starts_with('(')) {
      rest = text::trim(rest.substr(1));
      in_block = !rest.starts_with(')');
      if (in_block && !rest.empty()) add_go_spec(rest, out);
    } else {
      add_go_spec(rest, out);
    }
  }
}

// Python statements joined over their parenthesised or backslashed continuation lines.
std::vector<std::string> python_import_statements(std::string_view text) {
  std::vector<std::string> statements;
  std::string open;  // a statement whose "(" is not closed yet
  for (std::string_view line : text::split(text, '\n')) {
    if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    if (!open.empty()) {
      open.append(" ").append(line);
    } else {
      const std::string_view trimmed = text::trim(line);
      if (!trimmed.starts_with("import ") && !trimmed.starts_with("from ")) continue;
      open = std::string(trimmed);
    }
    if (open.ends_with('\\')) {
      open.pop_back();
      continue;
    }
    if (std::ranges::count(open, '(') > std::ranges::count(open, ')')) continue;
    statements.push_back(std::move(open));
    open.clear();
  }
  return statements;
}

// `name` or `name as alias`: the local name and the name itself.
std::pair<std::string_view, std::string_view> python_alias(std::string_view item) {
  item = text::trim(item);
  const size_t as = item.find(" as ");
  if (as == std::string_view::npos) return {item, item};
  return {text::trim(item.substr(as + 4)), text::trim(item.substr(0, as))};
}

void read_python(std::string_view text, std::vector<ImportStatement>& out) {
  for (std::string statement : python_import_statements(text)) {
    std::erase_if(statement, [](char c) { return c == '(' || c == ')'; });
    const std::string_view s = statement;
    if (s.starts_with("import ")) {
      for (std::string_view item : text::split(s.substr(7), ',')) {
        const auto [local, module] = python_alias(item);
        if (module.empty()) continue;
        // `import a.b` binds `a`; `import a.b as c` binds `c` to `a.b`.
        const bool aliased = local != module;
        const std::string_view name = aliased ? local : module.substr(0, module.find('.'));
        out.push_back({.name = std::string(name), .module = std::string(aliased ? module : name)});
      }
      continue;
    }
    const size_t import = s.find(" import ");
    if (import == std::string_view::npos) continue;
    const std::string_view from = text::trim(s.substr(5, import - 5));
    for (std::string_view item : text::split(s.substr(import + 8), ',')) {
      const auto [local, name] = python_alias(item);
      if (name.empty()) continue;
      if (name == "*") {
        out.push_back({.name = "*", .module = std::string(from), .member = true, .star = true});
        continue;
      }
      std::string member_module(from);
      if (!member_module.ends_with('.')) member_module.push_back('.');
      member_module.append(name);
      out.push_back({.name = std::string(local),
                     .module = std::string(from),
                     .member = true,
                     .member_module = std::move(member_module)});
    }
  }
}

// Default, namespace and `require` imports bind a module; named imports (`{map, filter as f}`) bind its
// symbols, which are no module qualifiers.
void read_script(std::string_view text, std::vector<ImportStatement>& out) {
  static const Regex import_from(
      R"((?m)^\s*import\s+(?:type\s+)?(?:([\w$]+)\s*,?\s*)?(?:\*\s*as\s+([\w$]+)\s*)?(?:\{([^}]*)\}\s*)?from\s*['"]([^'"]+)['"])");
  static const Regex required(R"(\b(?:const|let|var)\s+([\w$]+)\s*=\s*require\(\s*['"]([^'"]+)['"]\s*\))");
  for (const Regex::Match& m : import_from.find_all(text)) {
    const std::string module(m.groups[3]->in(text));
    for (size_t group : {0, 1}) {
      if (m.groups[group] && m.groups[group]->in(text) != "type")
        out.push_back({.name = std::string(m.groups[group]->in(text)), .module = module});
    }
    if (!m.groups[2]) continue;
    for (std::string_view item : text::split(m.groups[2]->in(text), ',')) {
      item = text::trim(item);
      if (item.starts_with("type ")) item = text::trim(item.substr(5));
      const size_t as = item.find(" as ");
      const std::string_view local = as == std::string_view::npos ? item : text::trim(item.substr(as + 4));
      if (local.empty()) continue;
      out.push_back({.name = std::string(local), .module = module, .member = true});
    }
  }
  for (const Regex::Match& m : required.find_all(text))
    out.push_back({.name = std::string(m.groups[0]->in(text)), .module = std::string(m.groups[1]->in(text))});
}

}  // namespace

std::vector<ImportStatement> read_import_statements(std::string_view text, std::string_view language) {
  std::vector<ImportStatement> statements;
  if (language == "go") read_go(text, statements);
  if (language == "python") read_python(text, statements);
  if (language == "javascript" || language == "typescript") read_script(text, statements);
  return statements;
}

}  // namespace zarn::indexer::call_resolver
