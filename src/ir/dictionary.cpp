#include "ir/dictionary.hpp"

#include <string>

#include "base/error.hpp"
#include "base/text.hpp"

namespace zarn::ir::dictionary {

hash::Digest dictionary_key() {
  hash::Blake3 hasher;
  for (std::string_view piece : {"zarn", "-ir-", "register", "-name"}) hasher.update(piece);
  return hasher.digest();
}

std::vector<std::string_view> split_dictionary(std::string_view text) {
  std::vector<std::string_view> words;
  for (std::string_view piece : text::split(text, '|')) {
    if (!piece.empty()) words.push_back(piece);
  }
  return words;
}

namespace {

std::string deciphered() {
  const hash::Digest key = dictionary_key();
  std::string text(kBlockBytes, '\0');
  for (size_t i = 0; i < kBlockBytes; ++i) text[i] = static_cast<char>(kBlock[i] ^ key[i % key.size()]);
  if (!text::is_valid_utf8(text)) fatal("Dictionary decryption produced invalid UTF-8");
  return text;
}

}  // namespace

std::vector<std::string_view> build_dictionary() {
  static const std::string text = deciphered();  // lives until the process ends: the words point into it
  return split_dictionary(text);
}

const std::vector<std::string_view>& dictionary() {
  static const std::vector<std::string_view> words = build_dictionary();
  return words;
}

std::optional<std::string_view> register_word(uint32_t number) {
  const std::vector<std::string_view>& words = dictionary();
  const size_t position = kRegisterBase + number;
  if (position >= words.size()) return std::nullopt;
  return words[position];
}

uint32_t intern_string(MappingTable& table, std::string_view name) {
  for (const auto& [number, existing] : table.registers)
    if (existing == name) return number;
  const uint32_t number = table.registers.empty() ? 0 : table.registers.rbegin()->first + 1;
  table.registers.emplace(number, std::string(name));
  return number;
}

}  // namespace zarn::ir::dictionary
