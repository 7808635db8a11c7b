#pragma once
// Internal to masking: what counts as a comment or a string in one language. Constant tables: any thread.

#include <array>
#include <optional>
#include <string_view>

#include "parser/code_mask.hpp"

namespace zarn::parser::code_mask {

enum class TripleQuotes : uint8_t { None, DoubleOnly, Both };
enum class Backticks : uint8_t { None, Plain, Interpolated };

struct MaskProfile {
  std::array<std::string_view, 2> line_comments;  // tried in order; empty entries unused
  std::string_view block_open;                    // empty: no block comments
  std::string_view block_close;
  TripleQuotes triple_quotes = TripleQuotes::None;
  bool single_quotes = false;  // whether "'" delimits a string
  Backticks backticks = Backticks::None;
  InterpolationStyle interpolation = InterpolationStyle::None;  // of quoted and triple-quoted strings
  bool single_quotes_plain = false;  // single-quoted strings never interpolate (Ruby, Elixir)
  bool raw_strings = false;          // Rust's r"...", r#"..."#
  bool verbatim_strings = false;     // C#'s @"...", with "" for a quote
  bool regex_literals = false;       // JavaScript's /.../flags, where an operand may stand
};

// The profile of a `Node::language` text; none for a language whose text is never masked.
std::optional<MaskProfile> mask_profile(std::string_view language);

}  // namespace zarn::parser::code_mask
