#pragma once
// Register names. One encoding numbers its local names in its mapping table; the context pipeline's compact
// output then prints register r as the built-in word at position r + kRegisterBase, so that a name reads as
// a short word rather than a number. The words are a constant of the program: any thread, no set-up.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "ir/record.hpp"

namespace zarn::ir::dictionary {

inline constexpr size_t kWordCount = 1124;
inline constexpr size_t kRegisterBase = 100;

// Distinct, non-empty, and without "|".
extern const std::array<std::string_view, kWordCount> kWords;

// The word that stands for register `number`; none past the end of the list.
std::optional<std::string_view> register_word(uint32_t number);

// The name's register: the one it has, or else one above the largest number in use (0 in an empty table).
// Scans the whole table, which suits the handful of locals of one piece of code.
uint32_t intern_string(MappingTable& table, std::string_view name);

}  // namespace zarn::ir::dictionary
