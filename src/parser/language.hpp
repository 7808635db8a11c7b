#pragma once
// The 40 languages a file can be written in, decided from its path alone. The indexer's walk, verification,
// the secret scanner and the query engine ask here; a path without a language is not indexed. Pure: any
// thread.

#include <fmt/core.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace zarn::parser {

// The positions are fixed: tables elsewhere are indexed by them.
enum class Language : uint8_t {
  TypeScript,
  TypeScriptTsx,
  JavaScript,
  JavaScriptJsx,
  Python,
  Go,
  Rust,
  Java,
  CSharp,
  C,
  Cpp,
  Ruby,
  Bash,
  Kotlin,
  Scala,
  Swift,
  Dart,
  Elixir,
  Haskell,
  OCaml,
  Lua,
  R,
  Php,
  Zig,
  HCL,
  ObjC,
  Dockerfile,
  Clojure,
  FSharp,
  Sql,
  PowerShell,
  Groovy,
  Julia,
  Vue,
  Svelte,
  Astro,
  Razor,
  Css,
  Markdown,
  JsonManifest,
};
inline constexpr size_t kLanguageCount = 40;

inline constexpr size_t index_of(Language language) {
  return static_cast<size_t>(language);
}

// None for a file that is not indexed, including every file under a ".zarn" folder that would otherwise be
// a JSON manifest. Never opens the file.
std::optional<Language> detect_language(std::string_view path);
// The text stored in `Node::language`: "typescript" for both TypeScript values, "javascript" for both
// JavaScript values.
std::string_view language_name(Language language);
// The enumerator's own name, for diagnostics: "TypeScriptTsx".
std::string_view language_enumerator(Language language);

}  // namespace zarn::parser

template <>
struct fmt::formatter<zarn::parser::Language> {
  constexpr auto parse(format_parse_context& ctx) { return ctx.begin(); }
  auto format(zarn::parser::Language language, format_context& ctx) const {
    return fmt::format_to(ctx.out(), "{}", zarn::parser::language_enumerator(language));
  }
};
