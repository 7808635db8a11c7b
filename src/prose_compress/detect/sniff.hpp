#pragma once
// Line tests for a file whose name does not tell what it holds. Pure; any thread may call them.

#include <optional>
#include <string_view>

namespace zarn::prose_compress::detect {

// More than 60 % of the first 30 non-blank lines are "key: value", "- item: x" or "---".
bool looks_like_key_values(std::string_view content);
// More than 40 % of the first 50 non-blank lines look like code; empty when those lines are all blank.
std::optional<bool> looks_like_code(std::string_view content);

// One line, trimmed, of a source or script file: an import, a definition, a control statement, a closing
// bracket, a decorator, a quoted key or an assignment of a literal.
bool is_code_line(std::string_view line);

}  // namespace zarn::prose_compress::detect
