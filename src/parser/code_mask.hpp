#pragma once
// Comment and string masking for call resolution, which finds call sites by running patterns over symbol
// bodies: the text of every comment and string literal becomes spaces, so names inside them give no false
// calls, while every other byte, each line feed and every marker (quotes, comment openers and closers)
// stays where it was. A match in the masked text is at the same offset and line as in the source. Code
// inside string interpolations ("${...}" and its kin) stays visible, since it can hold calls. Pure: any
// thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/records.hpp"
#include "shield/key_values.hpp"

namespace zarn::parser::code_mask {

// How a string's content may hold code that stays unmasked.
enum class InterpolationStyle : uint8_t {
  None = 0,
  DollarBrace = 1,        // "${" ... "}"
  HashBrace = 2,          // "#{" ... "}"
  BackslashParen = 3,     // "\(" ... ")"
  FormatBrace = 4,        // "{" ... "}" ("{{" escapes) when the prefix holds "f" or "F"
  DollarPrefixBrace = 5,  // "{" ... "}" ("{{" escapes) when the prefix holds "$"
};

// One node as call resolution sees it.
struct MaskedNode {
  std::string id;
  std::string name;
  std::string fqn;
  std::string file_path;
  std::string language;
  // The declaration head: up to eight lines of the masked body, each followed by one space, ending with the
  // first line that holds "{"; the signature (or nothing) when the body is empty.
  std::string head;
  std::string masked_body;  // empty without a body
};

// Positions in `items`, in input order.
using Positions = std::vector<size_t>;

// Call resolution's index of container nodes (its `ContainerIndex`).
struct MaskedNodeIndex {
  std::vector<MaskedNode> items;                          // one per input node, in input order
  std::map<std::string, Positions, std::less<>> by_fqn;   // key: the fqn without its line anchor
  std::map<std::string, Positions, std::less<>> by_name;  // key: the name
};

// The text with its comments and strings blanked by the rules of the language named (a `Node::language`
// text); unchanged for a language without such rules. Same length in bytes, same line feeds.
std::string mask_comments_and_strings(std::string_view text, std::string_view language);

// Where the text's comments and strings hold their content by the same rules, in text order: the bytes that
// `mask_comments_and_strings` blanks, a range running on over the lines of a block comment or a multi-line
// string. None for a language without such rules.
std::optional<std::vector<shield::ByteRange>> literal_ranges(std::string_view text,
                                                             std::string_view language);

// Masks every node's `raw_body` by its language and indexes the results. Takes the nodes over.
MaskedNodeIndex mask_node_bodies(std::vector<db::Node> nodes);

// The run of ASCII letters, "@" and "$" directly before the quote at `quote`, when at most three long;
// otherwise empty. A slice of the text.
std::string_view string_prefix(std::string_view text, size_t quote);

// Blanks `out` over the content range [start, end) of `text` (clamped to the text), except interpolations
// of the style, with `fill`; `prefix` is the string's prefix, which decides the two prefixed styles.
void blank_string_content(std::string& out, std::string_view text, size_t start, size_t end,
                          InterpolationStyle style, std::string_view prefix, char fill = ' ');

}  // namespace zarn::parser::code_mask
