#pragma once
// Fqns made unique carry a line anchor ("#L" and the start line); call resolution looks symbols up without
// it. Pure: any thread.

#include <string_view>

namespace zarn::parser {

// The text before its last "#L" when only ASCII digits (at least one) follow that; otherwise the text.
std::string_view strip_line_anchor(std::string_view text);

}  // namespace zarn::parser
