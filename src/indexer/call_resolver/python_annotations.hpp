#pragma once
// Python's quoted annotations (`env: "Environment"`, `-> "TokenStream"`) name a type as a string, which
// the masker blanks with every other string. Pure; any thread.

#include <optional>
#include <string>
#include <string_view>

namespace zarn::indexer::call_resolver {

// Writes back into `masked` (the masked form of `raw`, of the same length) each string that stands right
// after an annotation's ":" or "->" and holds only a dotted name, its quotes turned to spaces, so that the
// annotation reads as if unquoted.
void restore_quoted_annotations(std::string& masked, std::string_view raw);

// The class a Python function's declaration gives as its result (`-> TokenStream`, `-> "nodes.Expr"`,
// `-> t.Optional[Token]`), its qualifier dropped; none for no annotation, a union or a lowercase name.
std::optional<std::string_view> python_result_type(std::string_view name, std::string_view body);

// The name of the function whose result the text assigns to `variable` (`x = env._tokenize(...)`,
// `self.x = make(...)`); none for any other value.
std::optional<std::string_view> assigned_call_name(std::string_view variable, std::string_view text);

}  // namespace zarn::indexer::call_resolver
