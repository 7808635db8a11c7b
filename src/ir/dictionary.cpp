#include "ir/dictionary.hpp"

#include <string>

namespace zarn::ir::dictionary {

std::optional<std::string_view> register_word(uint32_t number) {
  const size_t position = kRegisterBase + number;
  if (position >= kWords.size()) return std::nullopt;
  return kWords[position];
}

uint32_t intern_string(MappingTable& table, std::string_view name) {
  for (const auto& [number, existing] : table.registers)
    if (existing == name) return number;
  const uint32_t number = table.registers.empty() ? 0 : table.registers.rbegin()->first + 1;
  table.registers.emplace(number, std::string(name));
  return number;
}

}  // namespace zarn::ir::dictionary
