#include "ir/dictionary.hpp"

#include <gtest/gtest.h>

#include <set>

namespace zarn::ir::dictionary {
namespace {

// The stored words decipher with the key into the list of short plain words, and are built once.
TEST(IrDictionary, WordsDecipherDistinctShortAndPlain) {
  const std::vector<std::string_view>& words = dictionary();
  ASSERT_EQ(words.size(), 1124u);
  EXPECT_EQ(words.front(), "babe");
  const std::set<std::string_view> distinct(words.begin(), words.end());
  EXPECT_EQ(distinct.size(), words.size());
  for (const std::string_view word : words) {
    EXPECT_FALSE(word.empty());
    EXPECT_LE(word.size(), 8u) << word;
    EXPECT_EQ(word.find('|'), std::string_view::npos) << word;
  }
  EXPECT_EQ(&dictionary(), &words);
  EXPECT_EQ(build_dictionary(), words);
}

TEST(IrDictionary, SplittingDropsEmptyPieces) {
  EXPECT_EQ(split_dictionary("one||two|"), (std::vector<std::string_view>{"one", "two"}));
  EXPECT_TRUE(split_dictionary("|||").empty());
}

TEST(IrDictionary, RegisterWordsStartAtTheBase) {
  const std::vector<std::string_view>& words = dictionary();
  EXPECT_EQ(register_word(0), words[kRegisterBase]);
  EXPECT_EQ(register_word(7), words[kRegisterBase + 7]);
  EXPECT_EQ(register_word(words.size() - kRegisterBase - 1), words.back());
  EXPECT_EQ(register_word(words.size() - kRegisterBase), std::nullopt);
  EXPECT_EQ(register_word(UINT32_MAX), std::nullopt);
}

TEST(IrDictionary, InternNumbersNewNamesAboveTheLargest) {
  MappingTable table;
  EXPECT_EQ(intern_string(table, "a"), 0u);
  EXPECT_EQ(intern_string(table, "b"), 1u);
  EXPECT_EQ(intern_string(table, "a"), 0u);
  EXPECT_EQ(intern_string(table, "A"), 2u);
  EXPECT_EQ(table.registers, (std::map<uint32_t, std::string>{{0, "a"}, {1, "b"}, {2, "A"}}));

  MappingTable sparse;
  sparse.registers = {{0, "x"}, {7, "y"}};
  EXPECT_EQ(intern_string(sparse, "z"), 8u);
}

}  // namespace
}  // namespace zarn::ir::dictionary
