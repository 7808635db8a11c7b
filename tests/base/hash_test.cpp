#include "base/hash.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace zarn::hash {
namespace {

// The first hashes of a process on several threads at once: under ThreadSanitizer this fails when the
// library's one-time detection of the processor is left to race.
TEST(Blake3, FirstUseOnManyThreadsAtOnce) {
  std::vector<std::string> digests(8);
  {
    std::vector<std::jthread> threads;
    for (std::string& digest : digests) threads.emplace_back([&digest] { digest = blake3_hex("abc"); });
  }
  for (const std::string& digest : digests) {
    EXPECT_EQ(digest, "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85");
  }
}

TEST(Blake3, KnownVectors) {
  EXPECT_EQ(blake3_hex(""), "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262");
  EXPECT_EQ(blake3_hex("abc"), "6437b3ac38465133ffb63b75273a8db548c558465d79db03fd359c6cd5bd9d85");
}

TEST(Blake3, IncrementalEqualsOneShotAcrossChunkBoundaries) {
  std::string input;
  for (size_t i = 0; i < 10'000; ++i) input.push_back(static_cast<char>(i % 251));
  Blake3 hasher;
  for (size_t at = 0; at < input.size(); at += 1023) hasher.update(std::string_view(input).substr(at, 1023));
  EXPECT_EQ(hasher.hex_digest(), blake3_hex(input));
  EXPECT_EQ(hasher.hex_digest(), blake3_hex(input));  // reading the digest leaves the state as it was
  EXPECT_NE(blake3_hex(input.substr(1)), blake3_hex(input));
}

}  // namespace
}  // namespace zarn::hash
