#pragma once
// Where a name stands in code whose comments and strings are blanked: as a whole identifier, as a call, as
// a member of a qualifier (`strings.Cut`), or where code gives it a value again (an alias such as
// `old_name = new_name`). Byte positions of the code; pure text, any thread.

#include <cstdint>
#include <string_view>
#include <vector>

namespace zarn::verify {

// The offsets at which `name` stands as a whole identifier, in text order.
std::vector<size_t> identifier_offsets(std::string_view code, std::string_view name);

// Whether the identifier of `size` bytes at `at` is called: the next byte after blanks is "(".
bool is_called(std::string_view code, size_t at, size_t size);

// Whether the identifier of `size` bytes at `at` is given a value there: an assignment's target, or the
// name after a defining keyword (`def`, `func`, `function`, `class`, `var`, `let`, `const`, `type`, `as`,
// `import`).
bool is_defined_at(std::string_view code, size_t at, size_t size);

// Whether the identifier at `at` is the member of `qualifier`: "qualifier." directly before it, the
// qualifier itself a whole identifier path (`pkg.mod.name` is qualified by "pkg.mod" and by "mod").
bool is_qualified_by(std::string_view code, size_t at, std::string_view qualifier);

// Whether the byte before `at` is a ".": a member of something.
bool is_member(std::string_view code, size_t at);

// The 1-based line of the byte at `at`.
uint32_t line_at(std::string_view code, size_t at);

}  // namespace zarn::verify
