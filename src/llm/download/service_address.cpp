#include <cstdlib>

#include "base/error.hpp"
#include "llm/download.hpp"
#include "platform/digest.hpp"

namespace zarn::progress {

std::string service_address(const char* setting, std::string_view fallback) {
  const char* value = std::getenv(setting);
  std::string address(value != nullptr && *value != '\0' ? std::string_view(value) : fallback);
  if (address.empty()) throw Error::format("{} is not set: no address to download from", setting);
  if (!address.starts_with("https://") && !address.starts_with("http://"))
    throw Error::format("{} must be an http or https address", setting);
  while (address.ends_with('/')) address.pop_back();
  return address;
}

std::string sha256_hex(const fs::path& path) {
  static constexpr std::string_view kDigits = "0123456789abcdef";
  std::string hex;
  for (const char byte : platform::file_digest(path, platform::DigestKind::sha256)) {
    const auto b = static_cast<unsigned char>(byte);
    hex += kDigits[b >> 4];
    hex += kDigits[b & 0xF];
  }
  return hex;
}

}  // namespace zarn::progress
