#pragma once
// Finds the names a piece of code declares for itself (variables, constants, parameters) and numbers them
// as registers, so that the encoder writes those names as registers and everything else under its own
// name. Runs over a tree the encoder parsed; pure: any thread.

#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "ir/record.hpp"
#include "parser/flat_tree.hpp"
#include "parser/language.hpp"

namespace zarn::ir::normalize {

// Each declared name with its register. The views point into the source the tree was parsed from.
using DeclaredNames = std::unordered_map<std::string_view, uint32_t>;

// Numbers the names in the order they are first declared, in pre-order over the whole tree, from 0, and
// adds each to the table's registers. `table.registers` must be empty. Never fails.
DeclaredNames collect_declared_names(const parser::FlatTree& tree, std::string_view source,
                                     parser::Language language, MappingTable& table);

// Names that never become registers: "self", "None", and the language's built-in functions and types.
bool is_builtin_name(std::string_view name, parser::Language language);

}  // namespace zarn::ir::normalize
