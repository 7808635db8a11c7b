#include "utils/stop_words.hpp"

#include <gtest/gtest.h>

namespace zarn::utils {
namespace {

TEST(StopWords, ExactBytesOnly) {
  for (std::string_view word : {"the", "ok", "todo", "的", "नहीं", "i", "nigdy", "هناك"})
    EXPECT_TRUE(is_stop_word(word)) << word;
  for (std::string_view word : {"The", "", "ok.", " the", "database"})
    EXPECT_FALSE(is_stop_word(word)) << word;
}

}  // namespace
}  // namespace zarn::utils
