#include "parser/line_anchor.hpp"

#include <algorithm>

#include "base/text.hpp"

namespace zarn::parser {

std::string_view strip_line_anchor(std::string_view text) {
  const size_t anchor = text.rfind("#L");
  if (anchor == std::string_view::npos) return text;
  const std::string_view digits = text.substr(anchor + 2);
  const bool is_line = !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) {
    return text::is_ascii_digit(static_cast<unsigned char>(c));
  });
  return is_line ? text.substr(0, anchor) : text;
}

}  // namespace zarn::parser
