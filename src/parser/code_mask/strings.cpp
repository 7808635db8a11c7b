// String prefixes and the blanking of string content around interpolations.

#include <algorithm>

#include "base/text.hpp"
#include "parser/code_mask/blank.hpp"
#include "parser/code_mask/profile.hpp"

namespace zarn::parser::code_mask {
namespace {

constexpr size_t kMaxPrefix = 3;

bool is_prefix_char(char c) {
  return text::is_ascii_alpha(static_cast<unsigned char>(c)) || c == '@' || c == '$';
}

// Where an interpolation opens at `j`: the offset of its counted opening character, or none.
std::optional<size_t> interpolation_at(std::string_view text, size_t j, size_t end,
                                       InterpolationStyle style) {
  const std::string_view rest = text.substr(j, end - j);
  switch (style) {
    case InterpolationStyle::DollarBrace:
      return rest.starts_with("${") ? std::optional(j + 1) : std::nullopt;
    case InterpolationStyle::HashBrace:
      return rest.starts_with("#{") ? std::optional(j + 1) : std::nullopt;
    case InterpolationStyle::BackslashParen:
      return rest.starts_with("\\(") ? std::optional(j + 1) : std::nullopt;
    case InterpolationStyle::FormatBrace:
    case InterpolationStyle::DollarPrefixBrace:
      return rest.starts_with('{') ? std::optional(j) : std::nullopt;
    case InterpolationStyle::None:
      break;
  }
  return std::nullopt;
}

// The offset of the character that closes the interpolation opened at `open`, or none within the range.
std::optional<size_t> interpolation_end(std::string_view text, size_t open, size_t end) {
  const char opening = text[open];
  const char closing = opening == '(' ? ')' : '}';
  size_t count = 0;
  for (size_t k = open; k < end; ++k) {
    if (text[k] == opening) {
      ++count;
    } else if (text[k] == closing && --count == 0) {
      return k;
    }
  }
  return std::nullopt;
}

bool interpolates(InterpolationStyle style, std::string_view prefix) {
  switch (style) {
    case InterpolationStyle::None:
      return false;
    case InterpolationStyle::FormatBrace:
      return prefix.find_first_of("fF") != std::string_view::npos;
    case InterpolationStyle::DollarPrefixBrace:
      return prefix.find('$') != std::string_view::npos;
    default:
      return true;
  }
}

}  // namespace

void blank_range(std::string& out, size_t start, size_t end, char fill) {
  end = std::min(end, out.size());
  for (size_t i = start; i < end; ++i) {
    if (out[i] != '\n') out[i] = fill;
  }
}

std::string_view string_prefix(std::string_view text, size_t quote) {
  quote = std::min(quote, text.size());
  size_t start = quote;
  while (start > 0 && quote - start <= kMaxPrefix && is_prefix_char(text[start - 1])) --start;
  const size_t length = quote - start;
  return length == 0 || length > kMaxPrefix ? std::string_view() : text.substr(start, length);
}

void blank_string_content(std::string& out, std::string_view text, size_t start, size_t end,
                          InterpolationStyle style, std::string_view prefix, char fill) {
  end = std::min(end, text.size());
  if (!interpolates(style, prefix)) {
    blank_range(out, start, end, fill);
    return;
  }
  const bool doubled_braces_escape =
      style == InterpolationStyle::FormatBrace || style == InterpolationStyle::DollarPrefixBrace;
  for (size_t j = start; j < end;) {
    if (doubled_braces_escape && j + 1 < end && text[j] == '{' && text[j + 1] == '{') {
      blank_range(out, j, j + 2, fill);
      j += 2;
    } else if (const auto open = interpolation_at(text, j, end, style)) {
      const auto close = interpolation_end(text, *open, end);
      if (!close) {
        blank_range(out, j, end, fill);
        return;
      }
      j = *close + 1;
    } else {
      blank_range(out, j, j + 1, fill);
      ++j;
    }
  }
}

}  // namespace zarn::parser::code_mask
