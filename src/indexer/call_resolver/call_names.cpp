// Container fqns, the typed-receiver languages, the names that are never call targets, and fqn lookups.

#include <algorithm>
#include <array>

#include "db/graph_db/nodes.hpp"
#include "indexer/call_resolver/call_text.hpp"

namespace zarn::indexer::call_resolver {
namespace {

constexpr std::string_view kSeparator = "::";

// Sorted by bytes, for binary search. Beside the names that the index never resolves, the keywords that open
// a function literal ("func(x int) {...}", "function (x) {...}"), which read like a call.
constexpr std::array<std::string_view, 147> kNonTargetCallNames{"Arc",          "ArgumentException",
                                                                "Array",        "BigInt",
                                                                "Boolean",      "Box",
                                                                "Byte",         "Character",
                                                                "Console",      "Date",
                                                                "DateTime",     "Dictionary",
                                                                "Double",       "Err",
                                                                "Error",        "Exception",
                                                                "Function",     "Guid",
                                                                "HashMap",      "HashSet",
                                                                "Integer",      "InvalidOperationException",
                                                                "JSON",         "List",
                                                                "Long",         "Map",
                                                                "Math",         "NSArray",
                                                                "NSDictionary", "NSString",
                                                                "None",         "Number",
                                                                "Object",       "Ok",
                                                                "Option",       "Optional",
                                                                "PathBuf",      "Promise",
                                                                "Proxy",        "Rc",
                                                                "Reflect",      "RegExp",
                                                                "Result",       "Set",
                                                                "Short",        "Some",
                                                                "String",       "StringBuilder",
                                                                "Symbol",       "Task",
                                                                "TimeSpan",     "UInt32",
                                                                "UInt8",        "Uri",
                                                                "Vec",          "WeakMap",
                                                                "WeakSet",      "abort",
                                                                "abs",          "alignof",
                                                                "all",          "any",
                                                                "assert",       "async",
                                                                "await",        "bool",
                                                                "break",        "calloc",
                                                                "case",         "console",
                                                                "const",        "const_cast",
                                                                "continue",     "dict",
                                                                "do",           "dynamic_cast",
                                                                "else",         "enumerate",
                                                                "exit",         "export",
                                                                "filter",       "float",
                                                                "for",          "format",
                                                                "fprintf",      "free",
                                                                "func",         "function",
                                                                "getattr",      "goto",
                                                                "hasattr",      "hash",
                                                                "if",           "import",
                                                                "int",          "isinstance",
                                                                "len",          "let",
                                                                "list",         "malloc",
                                                                "map",          "max",
                                                                "memcmp",       "memcpy",
                                                                "memmove",      "memset",
                                                                "min",          "open",
                                                                "perror",       "print",
                                                                "printf",       "range",
                                                                "realloc",      "reinterpret_cast",
                                                                "repr",         "require",
                                                                "return",       "reversed",
                                                                "round",        "scanf",
                                                                "set",          "setattr",
                                                                "sizeof",       "snprintf",
                                                                "sorted",       "sprintf",
                                                                "sscanf",       "static_assert",
                                                                "static_cast",  "str",
                                                                "strcat",       "strcmp",
                                                                "strcpy",       "strlen",
                                                                "strncmp",      "strncpy",
                                                                "sum",          "super",
                                                                "switch",       "tuple",
                                                                "type",         "typeof",
                                                                "var",          "while",
                                                                "with",         "yield",
                                                                "zip"};
static_assert(std::ranges::is_sorted(kNonTargetCallNames));

// Go's predeclared types and builtin functions, sorted.
constexpr std::array<std::string_view, 40> kGoPredeclared{
    "any",     "append",     "bool",      "byte",   "cap",    "clear",   "close",   "comparable",
    "complex", "complex128", "complex64", "copy",   "delete", "error",   "float32", "float64",
    "imag",    "int",        "int16",     "int32",  "int64",  "int8",    "len",     "make",
    "max",     "min",        "new",       "panic",  "print",  "println", "real",    "recover",
    "rune",    "string",     "uint",      "uint16", "uint32", "uint64",  "uint8",   "uintptr"};
static_assert(std::ranges::is_sorted(kGoPredeclared));

// What JavaScript and TypeScript themselves give the name of a call: keywords that read like one and the
// global objects and functions, sorted. The other languages' builtins (`set`, `map`, `format`) are names
// that a script's own functions may well take.
constexpr std::array<std::string_view, 81> kScriptNonTargetCallNames{"AbortController",
                                                                     "AggregateError",
                                                                     "Array",
                                                                     "ArrayBuffer",
                                                                     "BigInt",
                                                                     "Boolean",
                                                                     "Buffer",
                                                                     "DataView",
                                                                     "Date",
                                                                     "Error",
                                                                     "EvalError",
                                                                     "Float32Array",
                                                                     "Float64Array",
                                                                     "Function",
                                                                     "Int32Array",
                                                                     "Intl",
                                                                     "JSON",
                                                                     "Map",
                                                                     "Math",
                                                                     "Number",
                                                                     "Object",
                                                                     "Promise",
                                                                     "Proxy",
                                                                     "RangeError",
                                                                     "ReferenceError",
                                                                     "Reflect",
                                                                     "RegExp",
                                                                     "Set",
                                                                     "String",
                                                                     "Symbol",
                                                                     "SyntaxError",
                                                                     "TextDecoder",
                                                                     "TextEncoder",
                                                                     "TypeError",
                                                                     "URL",
                                                                     "URLSearchParams",
                                                                     "Uint8Array",
                                                                     "WeakMap",
                                                                     "WeakRef",
                                                                     "WeakSet",
                                                                     "async",
                                                                     "await",
                                                                     "case",
                                                                     "catch",
                                                                     "clearInterval",
                                                                     "clearTimeout",
                                                                     "console",
                                                                     "decodeURI",
                                                                     "decodeURIComponent",
                                                                     "delete",
                                                                     "do",
                                                                     "else",
                                                                     "encodeURI",
                                                                     "encodeURIComponent",
                                                                     "eval",
                                                                     "export",
                                                                     "for",
                                                                     "function",
                                                                     "if",
                                                                     "import",
                                                                     "in",
                                                                     "instanceof",
                                                                     "isFinite",
                                                                     "isNaN",
                                                                     "new",
                                                                     "parseFloat",
                                                                     "parseInt",
                                                                     "queueMicrotask",
                                                                     "require",
                                                                     "return",
                                                                     "setInterval",
                                                                     "setTimeout",
                                                                     "structuredClone",
                                                                     "super",
                                                                     "switch",
                                                                     "throw",
                                                                     "typeof",
                                                                     "void",
                                                                     "while",
                                                                     "with",
                                                                     "yield"};
static_assert(std::ranges::is_sorted(kScriptNonTargetCallNames));

// The methods of the languages' own containers, strings and promises, sorted.
constexpr std::array<std::string_view, 67> kPythonBuiltinMethods{
    "add",          "append",       "capitalize", "casefold",   "center",       "clear",
    "copy",         "count",        "decode",     "difference", "discard",      "encode",
    "endswith",     "expandtabs",   "extend",     "find",       "format",       "format_map",
    "fromkeys",     "get",          "index",      "insert",     "intersection", "isalnum",
    "isalpha",      "isdigit",      "isdisjoint", "islower",    "isspace",      "issubset",
    "issuperset",   "isupper",      "items",      "join",       "keys",         "ljust",
    "lower",        "lstrip",       "partition",  "pop",        "popitem",      "remove",
    "removeprefix", "removesuffix", "replace",    "reverse",    "rfind",        "rindex",
    "rjust",        "rpartition",   "rsplit",     "rstrip",     "setdefault",   "sort",
    "split",        "splitlines",   "startswith", "strip",      "swapcase",     "symmetric_difference",
    "title",        "translate",    "union",      "update",     "upper",        "values",
    "zfill"};
static_assert(std::ranges::is_sorted(kPythonBuiltinMethods));
constexpr std::array<std::string_view, 71> kScriptBuiltinMethods{
    "add",        "apply",         "at",          "bind",    "call",        "catch",         "charAt",
    "charCodeAt", "clear",         "codePointAt", "concat",  "delete",      "endsWith",      "entries",
    "every",      "exec",          "fill",        "filter",  "finally",     "find",          "findIndex",
    "findLast",   "findLastIndex", "flat",        "flatMap", "forEach",     "get",           "has",
    "includes",   "indexOf",       "join",        "keys",    "lastIndexOf", "localeCompare", "map",
    "match",      "matchAll",      "normalize",   "padEnd",  "padStart",    "pop",           "push",
    "reduce",     "reduceRight",   "repeat",      "replace", "replaceAll",  "reverse",       "set",
    "shift",      "slice",         "some",        "sort",    "splice",      "split",         "startsWith",
    "substring",  "test",          "then",        "toFixed", "toISOString", "toJSON",        "toLowerCase",
    "toString",   "toUpperCase",   "trim",        "trimEnd", "trimStart",   "unshift",       "valueOf",
    "values"};
static_assert(std::ranges::is_sorted(kScriptBuiltinMethods));

}  // namespace

std::optional<std::string_view> container_fqn(std::string_view fqn) {
  const size_t first = fqn.find(kSeparator);
  if (first == std::string_view::npos) return std::nullopt;
  const size_t second = fqn.find(kSeparator, first + kSeparator.size());
  if (second == std::string_view::npos) return std::nullopt;
  return fqn.substr(0, second);
}

bool has_typed_receivers(std::string_view language) {
  return std::ranges::find(kTypedReceiverLanguages, language) != std::end(kTypedReceiverLanguages);
}

bool has_classes(std::string_view language) {
  return std::ranges::find(kClassLanguages, language) != std::end(kClassLanguages);
}

bool calls_across(std::string_view caller_language, std::string_view callee_language) {
  if (caller_language == callee_language) return true;
  const auto family = [](std::string_view language) -> std::string_view {
    if (language == "c" || language == "cpp" || language == "objc") return "c";
    if (language == "javascript" || language == "typescript") return "script";
    return language;
  };
  return family(caller_language) == family(callee_language);
}

bool is_builtin_method(std::string_view language, std::string_view method) {
  if (language == "python") return std::ranges::binary_search(kPythonBuiltinMethods, method);
  if (language == "javascript" || language == "typescript")
    return std::ranges::binary_search(kScriptBuiltinMethods, method);
  return false;
}

bool is_non_target_call_name(std::string_view name) {
  return std::ranges::binary_search(kNonTargetCallNames, name);
}

bool is_non_target_call_name(std::string_view language, std::string_view name) {
  if (language == "javascript" || language == "typescript")
    return std::ranges::binary_search(kScriptNonTargetCallNames, name);
  if (is_non_target_call_name(name)) return true;
  return language == "go" && std::ranges::binary_search(kGoPredeclared, name);
}

std::optional<std::string> node_id_for_fqn(std::string_view fqn, const IdByFqn& id_by_fqn,
                                           const db::GraphDb& db) {
  if (const auto found = id_by_fqn.find(fqn); found != id_by_fqn.end()) return std::string(found->second);
  if (auto node = db::get_node_by_fqn(db, fqn)) return std::move(node->id);
  return std::nullopt;
}

}  // namespace zarn::indexer::call_resolver
