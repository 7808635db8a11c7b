#pragma once
// Internal to the parser layer: the contract between the parse driver and the per-language extractors, and
// the builders they share. An extractor receives one parsed file and appends what it finds to the
// result's lists in the order it finds things; it never throws for any input, a construct that fits no rule
// simply gives no Node. The driver then adds generic imports and makes fqns unique.
//
// A new language's extractor is one file with one function of the `Extractor` shape, declared here and
// named in the grammar table of routes.cpp.

#include <optional>
#include <string>
#include <string_view>

#include "parser/language.hpp"
#include "parser/parse_result.hpp"
#include "parser/syntax.hpp"

namespace zarn::parser {

// One parsed file as an extractor sees it.
struct SourceFile {
  TSNode root;
  std::string_view text;  // the decoded source; node offsets index into it
  std::string_view path;  // relative to the repository root, "/" separated
  Language language;
  std::string_view language_name;  // "typescript", ...
};

using Extractor = void (*)(const SourceFile& file, ParseResult& out);

struct GrammarRoute {
  const TSLanguage* (*grammar)();
  Extractor extract;  // null: the language parses, but gives Nodes only from later routes
  // Whether a line may open a top-level declaration, for parsing again after a syntax error (reparse.hpp);
  // null: the first parse's recovery stands.
  bool (*restarts_at)(std::string_view line) = nullptr;
};

// The grammar and extractor of a language of the grammar route; none for the routes without a grammar
// (Markdown, JSON manifests, components).
std::optional<GrammarRoute> grammar_route(Language language);

// The declaration extractors, one a language.
void extract_c_cpp(const SourceFile& file, ParseResult& out);
void extract_css(const SourceFile& file, ParseResult& out);
void extract_sql(const SourceFile& file, ParseResult& out);
void extract_rust(const SourceFile& file, ParseResult& out);
void extract_go(const SourceFile& file, ParseResult& out);
void extract_clojure(const SourceFile& file, ParseResult& out);
void extract_haskell(const SourceFile& file, ParseResult& out);
void extract_elixir(const SourceFile& file, ParseResult& out);
void extract_r(const SourceFile& file, ParseResult& out);
void extract_hcl(const SourceFile& file, ParseResult& out);
void extract_dockerfile(const SourceFile& file, ParseResult& out);

// The document, manifest and component routes, for the languages without a grammar of their own.
ParseResult parse_without_grammar(const SourceFile& file);

// Generic imports, for languages whose extractor records none: a walk over the whole tree.
void collect_generic_imports(const SourceFile& file, std::vector<ImportRecord>& out);

// The extractors of the grammar route, one file (or folder) each.
void extract_js_ts(const SourceFile& file, ParseResult& out);
void extract_python(const SourceFile& file, ParseResult& out);
// The languages without a walker of their own, by one list of callable and type kinds.
void extract_generic(const SourceFile& file, ParseResult& out);
// Shell functions at the top level of a script.
void extract_shell(const SourceFile& file, ParseResult& out);
// The body-scoped walks (body_walk.hpp): types and the members of their bodies.
void extract_java(const SourceFile& file, ParseResult& out);
void extract_ruby(const SourceFile& file, ParseResult& out);
void extract_csharp(const SourceFile& file, ParseResult& out);

// What the routes share in the Nodes they make. A name outside the bounds of its extractor gives no Node.
inline constexpr std::string_view kContains = "CONTAINS";
// The longest name of the shared declaration builders, C# properties, style sheets and SQL.
inline constexpr size_t kMaxNameBytes = 200;
// The Clojure, Haskell, Elixir and R extractors refuse a name from 200 bytes on.
inline constexpr size_t kMaxShortNameBytes = 199;
inline bool is_bounded_name(std::string_view name, size_t max_bytes) {
  return !name.empty() && name.size() <= max_bytes;
}

// The id of a new Node: a fresh random UUID, different on every parse.
std::string new_node_id();
// A new Node with the fields every route fills alike: a fresh id, its type, name and fqn, and the file's
// path and language name. Everything else stays at its default for the route to fill.
db::Node new_node(std::string_view path, std::string_view language, std::string type, std::string name,
                  std::string fqn);
// The same for a declaration of a parsed file: also the lines of `span`, and its whole text as the body.
db::Node new_node(const SourceFile& file, TSNode span, std::string type, std::string name, std::string fqn);

}  // namespace zarn::parser
