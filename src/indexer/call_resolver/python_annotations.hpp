#pragma once
// Python's quoted annotations (`env: "Environment"`, `-> "TokenStream"`) name a type as a string, which
// the masker blanks with every other string. Pure; any thread.

#include <string>
#include <string_view>

namespace zarn::indexer::call_resolver {

// Writes back into `masked` (the masked form of `raw`, of the same length) each string that stands right
// after an annotation's ":" or "->" and holds only a dotted name, its quotes turned to spaces, so that the
// annotation reads as if unquoted.
void restore_quoted_annotations(std::string& masked, std::string_view raw);

}  // namespace zarn::indexer::call_resolver
