#pragma once
// Internal to the parser layer: what the declaration extractors of Rust, Go, Clojure, Haskell, Elixir, R,
// HCL and Dockerfile share when they turn one syntax node into a Node. Pure functions of their arguments:
// any thread.

#include <cstddef>
#include <string>
#include <string_view>

#include "parser/extractors.hpp"

namespace zarn::parser::support {

// The functional languages and R refuse a definition whose name reaches this many bytes.
inline constexpr size_t kMaxNameBytes = 199;
inline constexpr std::string_view kContains = "CONTAINS";

// A Node for the declaration `span`: a fresh id, the file's path and language, the span's lines and its
// whole text as the body. Everything else stays at its default for the extractor to fill.
db::Node make_node(const SourceFile& file, TSNode span, std::string type, std::string name, std::string fqn);

// The child at a small fixed `index` of the full child list, named and anonymous; none past its end.
std::optional<TSNode> child_at(TSNode node, uint32_t index);

// The text up to the first line feed, without a carriage return just before it.
std::string_view first_line(std::string_view text);
// The first line with trailing white space and every trailing "{" removed, then trimmed: the signature of
// a declaration whose body opens on its first line.
std::string_view signature_before_brace(std::string_view text);

// A name of 1 to kMaxNameBytes bytes.
inline bool is_bounded_name(std::string_view name) {
  return !name.empty() && name.size() <= kMaxNameBytes;
}

}  // namespace zarn::parser::support
