#include <array>

#include "parser/extractors.hpp"
#include "parser/reparse.hpp"

extern "C" {
const TSLanguage* tree_sitter_bash();
const TSLanguage* tree_sitter_c();
const TSLanguage* tree_sitter_c_sharp();
const TSLanguage* tree_sitter_clojure();
const TSLanguage* tree_sitter_cpp();
const TSLanguage* tree_sitter_css();
const TSLanguage* tree_sitter_dart();
const TSLanguage* tree_sitter_dockerfile();
const TSLanguage* tree_sitter_elixir();
const TSLanguage* tree_sitter_fsharp();
const TSLanguage* tree_sitter_go();
const TSLanguage* tree_sitter_groovy();
const TSLanguage* tree_sitter_haskell();
const TSLanguage* tree_sitter_hcl();
const TSLanguage* tree_sitter_java();
const TSLanguage* tree_sitter_javascript();
const TSLanguage* tree_sitter_julia();
const TSLanguage* tree_sitter_kotlin();
const TSLanguage* tree_sitter_lua();
const TSLanguage* tree_sitter_objc();
const TSLanguage* tree_sitter_ocaml();
const TSLanguage* tree_sitter_php();
const TSLanguage* tree_sitter_powershell();
const TSLanguage* tree_sitter_python();
const TSLanguage* tree_sitter_r();
const TSLanguage* tree_sitter_ruby();
const TSLanguage* tree_sitter_rust();
const TSLanguage* tree_sitter_scala();
const TSLanguage* tree_sitter_sql();
const TSLanguage* tree_sitter_swift();
const TSLanguage* tree_sitter_tsx();
const TSLanguage* tree_sitter_typescript();
const TSLanguage* tree_sitter_zig();
}

namespace zarn::parser {
namespace {

// In the order of `Language`; the component, document and manifest languages have no grammar.
constexpr std::array<GrammarRoute, kLanguageCount> kRoutes{{
    {tree_sitter_typescript, extract_js_ts, js_ts_restarts_at},  // TypeScript
    {tree_sitter_tsx, extract_js_ts, js_ts_restarts_at},         // TypeScriptTsx
    {tree_sitter_javascript, extract_js_ts, js_ts_restarts_at},  // JavaScript
    {tree_sitter_javascript, extract_js_ts, js_ts_restarts_at},  // JavaScriptJsx
    {tree_sitter_python, extract_python},                        // Python
    {tree_sitter_go, extract_go},                                // Go
    {tree_sitter_rust, extract_rust},                            // Rust
    {tree_sitter_java, extract_java},                            // Java
    {tree_sitter_c_sharp, extract_csharp},                       // CSharp
    {tree_sitter_c, extract_c_cpp},                              // C
    {tree_sitter_cpp, extract_c_cpp},                            // Cpp
    {tree_sitter_ruby, extract_ruby},                            // Ruby
    {tree_sitter_bash, extract_shell},                           // Bash
    {tree_sitter_kotlin, extract_generic},                       // Kotlin
    {tree_sitter_scala, extract_generic},                        // Scala
    {tree_sitter_swift, extract_generic},                        // Swift
    {tree_sitter_dart, extract_generic},                         // Dart
    {tree_sitter_elixir, extract_elixir},                        // Elixir
    {tree_sitter_haskell, extract_haskell},                      // Haskell
    {tree_sitter_ocaml, extract_generic},                        // OCaml
    {tree_sitter_lua, extract_generic},                          // Lua
    {tree_sitter_r, extract_r},                                  // R
    {tree_sitter_php, extract_generic},                          // Php
    {tree_sitter_zig, extract_generic},                          // Zig
    {tree_sitter_hcl, extract_hcl},                              // HCL
    {tree_sitter_objc, extract_generic},                         // ObjC
    {tree_sitter_dockerfile, extract_dockerfile},                // Dockerfile
    {tree_sitter_clojure, extract_clojure},                      // Clojure
    {tree_sitter_fsharp, extract_generic},                       // FSharp
    {tree_sitter_sql, extract_sql},                              // Sql
    {tree_sitter_powershell, extract_generic},                   // PowerShell
    {tree_sitter_groovy, extract_generic},                       // Groovy
    {tree_sitter_julia, extract_generic},                        // Julia
    {nullptr, nullptr},                                          // Vue
    {nullptr, nullptr},                                          // Svelte
    {nullptr, nullptr},                                          // Astro
    {nullptr, nullptr},                                          // Razor
    {tree_sitter_css, extract_css},                              // Css
    {nullptr, nullptr},                                          // Markdown
    {nullptr, nullptr},                                          // JsonManifest
}};

}  // namespace

std::optional<GrammarRoute> grammar_route(Language language) {
  const GrammarRoute& route = kRoutes[index_of(language)];
  if (!route.grammar) return std::nullopt;
  return route;
}

}  // namespace zarn::parser
