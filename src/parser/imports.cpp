// The generic import pass: import statements (and, for four languages, import calls) anywhere in the tree
// become ImportRecords, for the languages whose extractor records none of its own.

#include <algorithm>
#include <array>

#include "base/text.hpp"
#include "parser/extractors.hpp"
#include "parser/tables.hpp"

namespace zarn::parser {
namespace {

// How the imported source is read from an import node.
enum class SourceRule {
  search,          // the first string-like or identifier-like node below, at most five levels down
  search_unnamed,  // the same, passing over the child in field "name" (the alias of `using A = B`)
  field,           // the text of the child in the field
  child_kind,      // the text of the first direct child of the kind
  joined_field,    // the texts of all children in the field but "." joined with "."
};

struct ImportKinds {
  Language language;
  std::array<std::string_view, 4> kinds;  // empty entries pad the lists
  std::array<std::string_view, 4> call_keywords;
  SourceRule rule = SourceRule::search;
  std::string_view rule_argument = {};
};

// Kinds are matched on named nodes only: keyword tokens such as "import" share the names of node kinds.
constexpr std::array<ImportKinds, 22> kImportKinds{{
    {Language::Go, {"import_spec"}, {}, SourceRule::field, "path"},
    {Language::Rust, {"use_declaration", "mod_item"}, {}},
    {Language::Java, {"import_declaration"}, {}},
    {Language::CSharp, {"using_directive", "open_statement"}, {}, SourceRule::search_unnamed},
    {Language::Ruby, {"call"}, {"require", "require_relative", "load", "autoload"}},
    {Language::Kotlin, {"import"}, {}, SourceRule::child_kind, "qualified_identifier"},
    {Language::Scala, {"import_declaration", "import_header"}, {}, SourceRule::joined_field, "path"},
    {Language::Swift, {"import_declaration", "import_header"}, {}},
    {Language::Dart, {"import_or_export", "import_specification"}, {}},
    {Language::Elixir, {"call"}, {"import", "alias", "require", "use"}},
    {Language::Haskell, {"import", "import_declaration"}, {}, SourceRule::field, "module"},
    {Language::OCaml, {"open_module", "open_statement"}, {}},
    {Language::Lua, {"function_call"}, {"require", "dofile"}},
    {Language::R, {"call"}, {"library", "require", "source"}},
    {Language::Php,
     {"namespace_use_declaration", "require_expression", "include_expression", "require_once_expression"},
     {}},
    {Language::Zig, {"builtin_function"}, {}},
    {Language::ObjC, {"preproc_include", "preproc_import"}, {}},
    {Language::Clojure, {"list_lit"}, {}},
    {Language::FSharp, {"import_decl"}, {}, SourceRule::child_kind, "long_identifier"},
    {Language::PowerShell, {"using_statement"}, {}},
    {Language::Groovy, {"import_declaration"}, {}},
    {Language::Julia, {"import_statement", "using_statement"}, {}},
}};
// PHP has one kind more than the others' lists hold.
constexpr std::string_view kPhpIncludeOnce = "include_once_expression";

constexpr std::array<std::string_view, 13> kIdentifierLike{"alias",
                                                           "keyword",
                                                           "identifier",
                                                           "dotted_name",
                                                           "module_name",
                                                           "use_wildcard",
                                                           "qualified_name",
                                                           "scoped_use_list",
                                                           "field_expression",
                                                           "scoped_identifier",
                                                           "package_identifier",
                                                           "dot_index_expression",
                                                           "qualified_module_name"};
constexpr std::array<std::string_view, 4> kStatementKeywords{"use", "open", "using", "import"};
constexpr uint32_t kMaxSourceDepth = 5;

const ImportKinds* import_kinds(Language language) {
  for (const ImportKinds& entry : kImportKinds)
    if (entry.language == language) return &entry;
  return nullptr;
}

bool is_import_kind(const ImportKinds& table, std::string_view kind) {
  return contains(table.kinds, kind) || (table.language == Language::Php && kind == kPhpIncludeOnce);
}

std::string_view strip_all(std::string_view s, char c) {
  while (!s.empty() && s.front() == c) s.remove_prefix(1);
  while (!s.empty() && s.back() == c) s.remove_suffix(1);
  return s;
}

// A string literal's content: trimmed, then quotes, apostrophes and backticks stripped at both ends.
std::string_view clean_string(std::string_view s) {
  return strip_all(strip_all(strip_all(text::trim(s), '"'), '\''), '`');
}

// The name a call-based import calls: its text up to the first blank, quote or parenthesis.
std::string_view callee_name(std::string_view call) {
  const std::string_view s = text::trim_start(call);
  return text::trim(s.substr(0, std::min(s.find_first_of(" \t\n\r\"'("), s.size())));
}

bool is_import_call(const ImportKinds& table, std::string_view call) {
  const std::string_view callee = callee_name(call);
  return std::any_of(table.call_keywords.begin(), table.call_keywords.end(),
                     [&](std::string_view keyword) { return !keyword.empty() && callee.ends_with(keyword); });
}

// The first string-like or identifier-like node below `import`, depth first, at most five levels down.
std::optional<std::string_view> find_import_source(TSNode import, const SourceFile& file,
                                                   const ImportKinds& table, bool skip_name) {
  std::optional<std::string_view> found;
  const std::optional<TSNode> alias = skip_name ? field(import, "name") : std::nullopt;
  walk(import, [&](TSNode node, const WalkPosition& at) {
    const uint32_t depth = at.depth;
    if (depth == 0) return Visit::descend;
    const std::string_view k = kind(node);
    if (k.find("string") != std::string_view::npos) {
      if (const std::string_view s = clean_string(node_text(node, file.text)); !s.empty()) {
        found = s;
        return Visit::stop;
      }
    } else if (contains(kIdentifierLike, k) && !(alias && ts_node_eq(node, *alias))) {
      const std::string_view s = text::trim(node_text(node, file.text));
      if (!s.empty() && !contains(kStatementKeywords, s) && !contains(table.call_keywords, s)) {
        found = s;
        return Visit::stop;
      }
    }
    return depth < kMaxSourceDepth ? Visit::descend : Visit::skip;
  });
  return found;
}

std::optional<std::string> import_source(TSNode import, const SourceFile& file, const ImportKinds& table) {
  switch (table.rule) {
    case SourceRule::search:
    case SourceRule::search_unnamed:
      if (auto s = find_import_source(import, file, table, table.rule == SourceRule::search_unnamed))
        return std::string(*s);
      return std::nullopt;
    case SourceRule::field:
      if (auto child = field(import, table.rule_argument))
        return std::string(clean_string(node_text(*child, file.text)));
      return std::nullopt;
    case SourceRule::child_kind:
      if (auto child = first_child_of_kind(import, table.rule_argument))
        return std::string(text::trim(node_text(*child, file.text)));
      return std::nullopt;
    case SourceRule::joined_field: {
      std::string joined;
      for (TSNode part : field_children(import, table.rule_argument)) {
        if (!ts_node_is_named(part)) continue;
        if (!joined.empty()) joined += '.';
        joined += node_text(part, file.text);
      }
      return joined;
    }
  }
  return std::nullopt;
}

}  // namespace

void collect_generic_imports(const SourceFile& file, std::vector<ImportRecord>& out) {
  const ImportKinds* table = import_kinds(file.language);
  if (!table) return;
  const bool call_based = !table->call_keywords[0].empty();
  std::optional<TSNode> recorded;  // the last import node that gave a record
  walk(file.root, [&](TSNode node) {
    if (!ts_node_is_named(node) || !is_import_kind(*table, kind(node))) return Visit::descend;
    if (call_based && !is_import_call(*table, node_text(node, file.text))) return Visit::descend;
    std::optional<std::string> source = import_source(node, file, *table);
    if (!source || source->empty()) return Visit::descend;
    if (file.language == Language::Zig && source->find_first_of("./") == std::string::npos)
      return Visit::descend;
    // Import kinds nest in some grammars (Dart's import_specification inside import_or_export): the inner
    // node names the same import again.
    if (recorded && ts_node_start_byte(node) < ts_node_end_byte(*recorded) && out.back().module == *source)
      return Visit::descend;
    recorded = node;
    out.push_back(
        {.module = std::move(*source), .file_path = std::string(file.path), .line = start_line(node)});
    return Visit::descend;
  });
}

}  // namespace zarn::parser
