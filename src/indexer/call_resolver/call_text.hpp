#pragma once
// The small text routines that the call scan and the receiver-typed resolution share: containers of fqns,
// parameter and argument counts read straight from source text, where a callable's own declaration line
// ends, and the names that are never call targets. They read no syntax tree, so every answer is a bounded
// look at the text: a count that cannot be read is none, and a callable without a count never wins a choice
// by arity. Offsets are bytes. Pure, except `node_id_for_fqn`; any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "db/graph_db/graph_db.hpp"

namespace zarn::indexer::call_resolver {

// The fqn of the class a member belongs to: "f::Cart" for "f::Cart::total", "f::A" for "f::A::B::c"; none
// for a top-level "f::total" or a bare name. A prefix of the argument.
std::optional<std::string_view> container_fqn(std::string_view fqn);

// The languages whose member calls are resolved by the receiver's declared type, in the order their
// containers are loaded.
inline constexpr std::string_view kTypedReceiverLanguages[] = {"csharp", "java",  "dart",
                                                               "kotlin", "swift", "scala"};
bool has_typed_receivers(std::string_view language);
// The languages whose classes (or struct types) are read to type a receiver: the typed-receiver ones, then
// those whose variables take the type of what is assigned to them, a parameter's annotation or a method's
// receiver clause. Their containers are loaded in this order.
inline constexpr std::string_view kClassLanguages[] = {
    "csharp", "java", "dart", "kotlin", "swift", "scala", "python", "typescript", "javascript", "go"};
bool has_classes(std::string_view language);

// Where a callable declares itself among the first lines of its body: the name as a whole word, not after a
// ".", followed by "(" (a generic list "<...>" between them passed over).
struct Declaration {
  size_t line_start;      // offset of the line in the text
  size_t name_offset;     // offset of the name in the line
  std::string_view line;  // with its line feed
};
std::optional<Declaration> find_declaration_paren(std::string_view name, std::string_view text);

// The fixed number of parameters the callable declares; none when the list is variable (defaults, rest or
// variadic parameters, named groups, optional markers) or cannot be read.
std::optional<uint32_t> declared_param_count(std::string_view name, std::string_view text,
                                             std::string_view language);

// Commas outside every bracket; "<" opens a generic list only right after a word character.
size_t count_top_level_commas(std::string_view text);

// Whether a parameter text holds a parameter that callers may leave out or repeat.
bool has_variable_params(std::string_view text, std::string_view language);

// The offset where the callable's declaration line ends (its line feeds not counted); without a
// declaration, where the first line ends. A call of the callable's own name up to here is its declaration.
size_t declaration_line_end(std::string_view name, std::string_view text);

// The number of arguments of the call whose "(" is at `open`; none when there is no "(" there or its ")"
// lies beyond the scan window.
std::optional<uint32_t> call_arg_count(std::string_view text, size_t open);

// Whether code in one language can call a callable of the other by its bare name: the same language, C
// and C++ (and Objective-C), JavaScript and TypeScript.
bool calls_across(std::string_view caller_language, std::string_view callee_language);

// Keywords and well-known built-ins of many languages, which a call of that name never targets.
bool is_non_target_call_name(std::string_view name);
// The same, with the names that the language itself predeclares: in Go every predeclared type (a
// conversion `uintptr(p)` reads like a call) and builtin function. A repository symbol of such a name is
// reached only through a receiver or a package.
bool is_non_target_call_name(std::string_view language, std::string_view name);

// A method of the language's own containers and strings (Python's `setdefault`, `extend`, `update`;
// JavaScript's `push`, `delete`, `then`), which a receiver of unknown kind most likely calls.
bool is_builtin_method(std::string_view language, std::string_view method);

using IdByFqn = std::unordered_map<std::string_view, std::string_view>;

// The id of the node with exactly this fqn: from the pass's own callables, else from the index. Throws the
// index's `Error`.
std::optional<std::string> node_id_for_fqn(std::string_view fqn, const IdByFqn& id_by_fqn,
                                           const db::GraphDb& db);

}  // namespace zarn::indexer::call_resolver
