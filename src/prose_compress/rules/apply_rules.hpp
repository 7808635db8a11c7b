#pragma once
// Rewrites one unprotected piece of a line: outside inline code, with its blanks and line end. Used by the
// compressor only; any thread may call it.

#include <string>
#include <string_view>

#include "prose_compress/rules.hpp"

namespace zarn::prose_compress::rules {

// Appends the piece's rewritten form to `out`: leading and trailing white space, indentation and list or
// heading markers unchanged, blanks between words collapsed, and each word kept, dropped or abbreviated.
void apply_rules(std::string& out, std::string_view piece, const CompressOptions& options);

}  // namespace zarn::prose_compress::rules
