#pragma once
// The code blocks of single-file components: script blocks of Vue, Svelte and Astro files, Astro's front
// matter, and the @code and @functions blocks of Razor files. Markup binding resolution reads Razor blocks
// with the same brace matcher. Pure: any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "parser/language.hpp"

namespace zarn::parser {

struct CodeBlock {
  std::string text;      // for Razor, the body wrapped as the members of a class (kRazorWrapperClass)
  uint32_t line_offset;  // line feeds in the file before the block's first character
};

inline constexpr std::string_view kRazorWrapperClass = "__ZarnRazorComponent";

// The blocks in the order found: for Razor all @code blocks before @functions blocks, for Astro the front
// matter first. Blocks that are all white space are left out.
std::vector<CodeBlock> find_component_blocks(std::string_view text, Language language);

// The offset of the "}" that closes the "{" at `open`. Braces inside quoted runs (a backslash escapes the
// next character) and inside // and /* */ comments do not count. None when the text ends first.
std::optional<size_t> matching_brace(std::string_view text, size_t open);

}  // namespace zarn::parser
