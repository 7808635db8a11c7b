#pragma once
// The callables of a documentSymbol answer, in either of its two forms: the hierarchical one, whose
// containers qualify the names inside them, and the flat one. Pure functions; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.hpp"

namespace zarn::lsp {

struct DocSymbol {
  std::string name;
  std::vector<std::string> container;  // the enclosing symbols' names, outermost first
  int64_t line = 0;                    // of the selection start, zero-based as the server counts
  int64_t character = 0;
  int64_t start_line = 0;  // the whole range
  int64_t end_line = 0;

  bool operator==(const DocSymbol&) const = default;
};

// Appends the methods, fields, constructors, functions and variables of `answer`, a symbol before those
// nested in it. Classes and namespaces are not listed, but their names qualify what they hold.
// `object[key]` when `object` is an object and that member a whole number within 64 signed bits.
std::optional<int64_t> integer_member(const Json& object, std::string_view key);

void collect_document_symbols(const Json& answer, const std::vector<std::string>& container,
                              std::vector<DocSymbol>& out);

}  // namespace zarn::lsp
