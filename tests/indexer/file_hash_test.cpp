#include "indexer/file_hash.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "base/error.hpp"
#include "base/hash.hpp"
#include "support/sandbox.hpp"

namespace zarn::indexer::incremental {
namespace {

using testing::TempDir;

constexpr std::string_view kEmptyBlake3 = "af1349b9f5f9a1a6a0404dea36dcc9499bcb25c9adc112b7cc9a93cae41f3262";

TEST(HashFile, HashesContentNotNames) {
  TempDir dir;
  const std::string a = hash_file(dir.write("a.py", "print(1)\n"));
  EXPECT_EQ(a, hash_file(dir.write("other/b.txt", "print(1)\n")));
  EXPECT_NE(a, hash_file(dir.write("c.py", "print(2)\n")));
  EXPECT_EQ(a.size(), 64u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(hash_file(dir.write("empty", "")), kEmptyBlake3);
  std::string blocks;  // read in several pieces, hashed as one
  for (int i = 0; blocks.size() < 300'000; ++i) blocks += std::to_string(i) + "\n";
  EXPECT_EQ(hash_file(dir.write("blocks.txt", blocks)), hash::blake3_hex(blocks));
}

TEST(HashFile, RefusesWhatIsNotARegularFile) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir.path() / "pipe").c_str(), 0600), 0);  // opening it would wait for a writer
  for (const fs::path& path : {dir.path(), dir.path() / "missing", dir.path() / "pipe"}) {
    try {
      hash_file(path);
      ADD_FAILURE() << path << " hashed";
    } catch (const Error& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot read " + path.string());
    }
  }
}

TEST(IsMinifiedAsset, KnowsTheSuffixesInAnyCase) {
  for (const char* path : {"src/app.min.js", "dist/APP.MIN.JS", "lib/vendor-min.js", "pkg/x.min.cjs",
                           "m.min.mjs", "styles/site.min.css", "out/main.bundle.js", ".min.js"}) {
    EXPECT_TRUE(is_minified_asset(path)) << path;
  }
  for (const char* path : {"min.js", "app.min.ts", "site-min.css", "main.bundle.mjs", "bundle.js", ""}) {
    EXPECT_FALSE(is_minified_asset(path)) << path;
  }
}

TEST(OversizeReason, AppliesTheCapInKibibytes) {
  TempDir dir;
  const fs::path at_cap = dir.write("at", std::string(524288, 'x'));
  const fs::path over = dir.write("over", std::string(524289, 'x'));
  EXPECT_EQ(oversize_reason(at_cap, 512), std::nullopt);
  EXPECT_EQ(oversize_reason(over, 512), "512 KB > max_file_size_kb 512");
  EXPECT_EQ(oversize_reason(dir.write("small", std::string(3000, 'x')), 1), "2 KB > max_file_size_kb 1");
  EXPECT_EQ(oversize_reason(over, 0), std::nullopt);
  EXPECT_EQ(oversize_reason(over, uint64_t{1} << 54), std::nullopt);
  EXPECT_EQ(oversize_reason(dir.path() / "missing", 1), std::nullopt);
}

}  // namespace
}  // namespace zarn::indexer::incremental
