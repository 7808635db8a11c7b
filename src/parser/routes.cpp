#include <array>

#include "parser/extractors.hpp"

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
    {tree_sitter_typescript, extract_js_ts},  // TypeScript
    {tree_sitter_tsx, extract_js_ts},         // TypeScriptTsx
    {tree_sitter_javascript, extract_js_ts},  // JavaScript
    {tree_sitter_javascript, extract_js_ts},  // JavaScriptJsx
    {tree_sitter_python, extract_python},     // Python
    {tree_sitter_go, nullptr},                // Go
    {tree_sitter_rust, nullptr},              // Rust
    {tree_sitter_java, nullptr},              // Java
    {tree_sitter_c_sharp, nullptr},           // CSharp
    {tree_sitter_c, nullptr},                 // C
    {tree_sitter_cpp, nullptr},               // Cpp
    {tree_sitter_ruby, nullptr},              // Ruby
    {tree_sitter_bash, nullptr},              // Bash
    {tree_sitter_kotlin, nullptr},            // Kotlin
    {tree_sitter_scala, nullptr},             // Scala
    {tree_sitter_swift, nullptr},             // Swift
    {tree_sitter_dart, nullptr},              // Dart
    {tree_sitter_elixir, nullptr},            // Elixir
    {tree_sitter_haskell, nullptr},           // Haskell
    {tree_sitter_ocaml, nullptr},             // OCaml
    {tree_sitter_lua, nullptr},               // Lua
    {tree_sitter_r, nullptr},                 // R
    {tree_sitter_php, nullptr},               // Php
    {tree_sitter_zig, nullptr},               // Zig
    {tree_sitter_hcl, nullptr},               // HCL
    {tree_sitter_objc, nullptr},              // ObjC
    {tree_sitter_dockerfile, nullptr},        // Dockerfile
    {tree_sitter_clojure, nullptr},           // Clojure
    {tree_sitter_fsharp, nullptr},            // FSharp
    {tree_sitter_sql, nullptr},               // Sql
    {tree_sitter_powershell, nullptr},        // PowerShell
    {tree_sitter_groovy, nullptr},            // Groovy
    {tree_sitter_julia, nullptr},             // Julia
    {nullptr, nullptr},                       // Vue
    {nullptr, nullptr},                       // Svelte
    {nullptr, nullptr},                       // Astro
    {nullptr, nullptr},                       // Razor
    {tree_sitter_css, nullptr},               // Css
    {nullptr, nullptr},                       // Markdown
    {nullptr, nullptr},                       // JsonManifest
}};

}  // namespace

std::optional<GrammarRoute> grammar_route(Language language) {
  const GrammarRoute& route = kRoutes[index_of(language)];
  if (!route.grammar) return std::nullopt;
  return route;
}

}  // namespace zarn::parser
