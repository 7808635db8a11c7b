#pragma once
// What a body binds itself, read from its masked text: the names of its parameters, locals, destructured
// bindings and nested functions, and the places where a nested declaration opens (`def helper(x):`,
// `function inner(a) {`, an object method `get(target, prop) {`). A bare call of a bound name calls the
// local, and a declaration head calls nothing, so neither reaches a repository symbol of that name. Read
// for Go, Python, JavaScript and TypeScript; other languages bind nothing here. Pure; any thread.

#include <string>
#include <string_view>
#include <vector>

namespace zarn::indexer::call_resolver {

// The names the masked body binds, sorted, each once. The body's own head, which ends at `head_end`,
// binds its parameters but not its own name: a call of that name is recursion or reaches a namesake.
std::vector<std::string_view> bound_names(std::string_view masked, std::string_view language,
                                          size_t head_end);

// The names a Python body's own import statements bind (`from pprint import pformat`, `import json as j`),
// sorted, each once. Such a name is what the import brings, not the file's function of that name.
std::vector<std::string_view> python_body_imports(std::string_view masked);

// Whether the name at `name_start`, whose "(" is at `open`, opens a declaration rather than calls:
// after `def`, `class`, `function` or `func`, or, in JavaScript and TypeScript, an argument list followed
// by `{`.
bool is_declaration_head(std::string_view masked, size_t name_start, size_t open, std::string_view language);

}  // namespace zarn::indexer::call_resolver
