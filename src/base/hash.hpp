#pragma once
// BLAKE3 digests, the content hash of files and texts. Any thread may call these; a hasher belongs to one
// thread at a time.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace zarn::hash {

inline constexpr size_t kDigestBytes = 32;
using Digest = std::array<uint8_t, kDigestBytes>;

// 64 lower-case hex digits.
std::string blake3_hex(std::string_view bytes);
std::string to_hex(const Digest& digest);

class Blake3 {
public:
  Blake3();
  ~Blake3();
  Blake3(Blake3&&) noexcept;
  Blake3& operator=(Blake3&&) noexcept;

  void update(std::string_view bytes);
  // Of everything so far; more may follow.
  Digest digest() const;
  std::string hex_digest() const { return to_hex(digest()); }

private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace zarn::hash
