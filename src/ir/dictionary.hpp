#pragma once
// Register names. One encoding numbers its local names in its mapping table; the context pipeline's compact
// output then prints register r as the built-in word at position r + kRegisterBase, so that a name reads as
// a short word rather than a number. The words are stored enciphered in the program and deciphered once, on
// first use; after that any thread reads them without a lock.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/hash.hpp"
#include "ir/record.hpp"

namespace zarn::ir::dictionary {

inline constexpr size_t kRegisterBase = 100;
inline constexpr size_t kBlockBytes = 12'352;

// The stored words: byte i is the text's byte i combined by exclusive-or with byte i mod 32 of the key.
extern const std::array<uint8_t, kBlockBytes> kBlock;

// The key of the stored words: the BLAKE3 digest of a 21-character text put together when it is asked for.
hash::Digest dictionary_key();

// The pieces of a deciphered text between its "|", empty ones dropped: "one||two|" gives one and two.
std::vector<std::string_view> split_dictionary(std::string_view text);

// The stored words, deciphered once into a text that lives until the process ends, then split. A result
// that is not UTF-8 ends the process (the stored words are part of the program, so that means a broken
// build).
std::vector<std::string_view> build_dictionary();

// The built-in words, built on first use; distinct, non-empty, and without "|".
const std::vector<std::string_view>& dictionary();

// The word that stands for register `number`; none past the end of the list.
std::optional<std::string_view> register_word(uint32_t number);

// The name's register: the one it has, or else one above the largest number in use (0 in an empty table).
// Scans the whole table, which suits the handful of locals of one piece of code.
uint32_t intern_string(MappingTable& table, std::string_view name);

}  // namespace zarn::ir::dictionary
