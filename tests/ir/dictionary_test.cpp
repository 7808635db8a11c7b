#include "ir/dictionary.hpp"

#include <gtest/gtest.h>

#include <set>

namespace zarn::ir::dictionary {
namespace {

TEST(IrDictionary, WordsAreDistinctShortAndPlain) {
  const std::set<std::string_view> distinct(kWords.begin(), kWords.end());
  EXPECT_EQ(distinct.size(), kWords.size());
  for (const std::string_view word : kWords) {
    EXPECT_FALSE(word.empty());
    EXPECT_LE(word.size(), 8u) << word;
    EXPECT_EQ(word.find('|'), std::string_view::npos) << word;
  }
}

TEST(IrDictionary, RegisterWordsStartAtTheBase) {
  EXPECT_EQ(register_word(0), kWords[kRegisterBase]);
  EXPECT_EQ(register_word(7), kWords[kRegisterBase + 7]);
  EXPECT_EQ(register_word(kWordCount - kRegisterBase - 1), kWords.back());
  EXPECT_EQ(register_word(kWordCount - kRegisterBase), std::nullopt);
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
