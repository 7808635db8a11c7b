#pragma once
// A parsed syntax tree laid out as plain values, for the layers above the parser that must walk trees
// without seeing tree-sitter: the code IR's encoder and its normalisation pass. The nodes sit in pre-order
// and link to their first child and next sibling, so any walk over them is a loop, however deep the tree.
// A tree is a value of its own: any thread may build one and read it.

#include <cstdint>
#include <string_view>
#include <vector>

#include "parser/language.hpp"

namespace zarn::parser {

struct FlatNode {
  static constexpr uint32_t kNone = UINT32_MAX;

  std::string_view kind;  // the grammar's own text, alive as long as the program
  bool named = false;     // false for keywords, punctuation and other anonymous tokens
  uint32_t start_byte = 0;
  uint32_t end_byte = 0;
  uint32_t start_row = 0;  // rows and columns count from 0; columns are bytes
  uint32_t start_column = 0;
  uint32_t end_row = 0;
  uint32_t end_column = 0;
  uint32_t first_child = kNone;
  uint32_t next_sibling = kNone;

  bool has_children() const { return first_child != kNone; }
};

// The visible nodes of the tree, named and anonymous, the root first.
struct FlatTree {
  std::vector<FlatNode> nodes;

  const FlatNode& root() const { return nodes.front(); }
};

// What parsing throws, with the version as the cause, for a grammar outside the runtime's ABI versions.
inline constexpr std::string_view kLanguageError = "Failed to set tree-sitter language";

// True when the language is parsed with a grammar of its own.
bool has_grammar(Language language);

// Parses the whole text with the language's grammar. Throws `language_error` with the incompatible-version
// cause, "Failed to parse file" when the parser gives no tree, and "No grammar for {language}" for a
// language without one.
FlatTree parse_flat_tree(Language language, std::string_view text,
                         std::string_view language_error = kLanguageError);

}  // namespace zarn::parser
