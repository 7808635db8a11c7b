// Conversions of one command-line word into a record field.

#include <limits>

#include "main/cli/definition.hpp"

namespace zarn::main::cli {
namespace {

constexpr std::string_view kEmpty = "cannot parse integer from empty string";
constexpr std::string_view kInvalidDigit = "invalid digit found in string";
constexpr std::string_view kTooLarge = "number too large to fit in target type";
constexpr std::string_view kTooSmall = "number too small to fit in target type";

// The magnitude of a decimal number of at most 64 bits, after any sign.
std::optional<std::string_view> magnitude(std::string_view digits, uint64_t& out) {
  if (digits.empty()) return kInvalidDigit;
  out = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return kInvalidDigit;
    uint64_t digit = static_cast<uint64_t>(c - '0');
    if (out > (std::numeric_limits<uint64_t>::max() - digit) / 10) return kTooLarge;
    out = out * 10 + digit;
  }
  return {};
}

}  // namespace

std::optional<std::string_view> assign(bool& field, std::string_view) {
  field = true;
  return {};
}

std::optional<std::string_view> assign(uint64_t& field, std::string_view word) {
  if (word.empty()) return kEmpty;
  if (word.front() == '+') word.remove_prefix(1);
  return magnitude(word, field);
}

std::optional<std::string_view> assign(int64_t& field, std::string_view word) {
  if (word.empty()) return kEmpty;
  bool negative = word.front() == '-';
  if (negative || word.front() == '+') word.remove_prefix(1);
  uint64_t value = 0;
  if (auto rejected = magnitude(word, value)) {
    return rejected == kTooLarge && negative ? kTooSmall : rejected;
  }
  constexpr uint64_t kMax = std::numeric_limits<int64_t>::max();
  if (value > kMax + (negative ? 1 : 0)) return negative ? kTooSmall : kTooLarge;
  field = negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
  return {};
}

std::optional<std::string_view> assign(std::string& field, std::string_view word) {
  field = word;
  return {};
}

std::optional<std::string_view> assign(std::filesystem::path& field, std::string_view word) {
  field = std::filesystem::path(word);
  return {};
}

std::optional<std::string_view> assign(std::vector<std::string>& field, std::string_view word) {
  field.emplace_back(word);
  return {};
}

}  // namespace zarn::main::cli
