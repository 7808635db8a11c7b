#include "utils/managed_block.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zarn::utils {
namespace {

constexpr BlockMarkers kMarkers{.start = "<S>", .end = "<E>"};

std::string place(std::string_view text, std::string_view block = "<S>new<E>") {
  return place_managed_block(text, find_managed_blocks(text, kMarkers), block).text;
}

std::string remove(std::string_view text) {
  return remove_managed_blocks(text, find_managed_blocks(text, kMarkers));
}

TEST(ManagedBlock, ReplacesEachPairAndKeepsEveryUserLine) {
  struct Case {
    std::string_view text;
    std::string_view placed;
    std::string_view removed;
  };
  const Case cases[] = {
      // In the middle: the text before and after stays, blank space at the seams is tidied.
      {"a\n\n<S>old<E>\n\nb\n", "a\n<S>new<E>\nb\n", "a\n\nb\n"},
      {"<S>old<E>", "<S>new<E>\n", ""},
      // Two blocks collapse into one; the user's line between them stays.
      {"a\n<S>1<E>\nmine\n<S>2<E>\n", "a\n<S>new<E>\nmine\n", "a\nmine\n"},
      // A start marker without its end pairs with nothing, so the line after it is not swallowed.
      {"a\n<S> half\nmine\n<S>old<E>\n", "a\n<S> half\nmine\n<S>new<E>\n", "a\n<S> half\nmine\n"},
      // An end marker alone is text, and so is everything without a block.
      {"<E>\nmine\n", "<E>\nmine\n<S>new<E>\n", "<E>\nmine\n"},
      {"a \n\n", "a\n<S>new<E>\n", "a \n\n"},
      {"", "<S>new<E>\n", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(place(c.text), c.placed) << c.text;
    EXPECT_EQ(remove(c.text), c.removed) << c.text;
  }
}

TEST(ManagedBlock, FindsPairsInOrderAndTellsReplacedFromAppended) {
  const std::string text = "<S>a<E><E><S><S>b<E><S>";
  const std::vector<BlockSpan> blocks = find_managed_blocks(text, kMarkers);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(text.substr(blocks[0].begin, blocks[0].end - blocks[0].begin), "<S>a<E>");
  EXPECT_EQ(text.substr(blocks[1].begin, blocks[1].end - blocks[1].begin), "<S>b<E>");
  EXPECT_TRUE(place_managed_block(text, blocks, "x").replaced);
  EXPECT_FALSE(place_managed_block(text, {}, "x").replaced);
}

TEST(ManagedBlock, PlacingTwiceGivesTheSameText) {
  const std::string once = place("#!/bin/sh\nnpm test\n");
  EXPECT_EQ(once, "#!/bin/sh\nnpm test\n<S>new<E>\n");
  EXPECT_EQ(place(once), once);
  EXPECT_EQ(remove(once), "#!/bin/sh\nnpm test\n");
}

}  // namespace
}  // namespace zarn::utils
