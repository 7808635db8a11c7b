#include "base/uuid.hpp"

#include <fmt/core.h>

#include <array>
#include <cstdint>
#include <exception>
#include <random>

#include "base/error.hpp"

namespace zarn::uuid {
namespace {

constexpr size_t kBytes = 16;
constexpr size_t kVersionByte = 6;
constexpr size_t kVariantByte = 8;
constexpr bool kDashBefore[kBytes] = {false, false, false, false, true,  false, true,  false,
                                      true,  false, true,  false, false, false, false, false};

}  // namespace

std::string v4() {
  std::array<uint8_t, kBytes> bytes;
  try {
    thread_local std::random_device source;  // getrandom underneath
    for (size_t i = 0; i < kBytes; i += 4) {
      uint32_t word = source();
      for (size_t j = 0; j < 4; ++j) bytes[i + j] = static_cast<uint8_t>(word >> (8 * j));
    }
  } catch (const std::exception& error) {
    // An identifier made of anything less than the system's randomness could collide with another run's.
    fatal(fmt::format("could not retrieve random bytes for uuid: {}", error.what()));
  }
  bytes[kVersionByte] = (bytes[kVersionByte] & 0x0F) | 0x40;
  bytes[kVariantByte] = (bytes[kVariantByte] & 0x3F) | 0x80;

  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (size_t i = 0; i < kBytes; ++i) {
    if (kDashBefore[i]) text.push_back('-');
    text.push_back(kDigits[bytes[i] >> 4]);
    text.push_back(kDigits[bytes[i] & 0xF]);
  }
  return text;
}

}  // namespace zarn::uuid
