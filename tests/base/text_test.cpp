#include "base/text.hpp"

#include <gtest/gtest.h>

namespace zarn::text {
namespace {

TEST(Text, CutsOnCharacterBoundaries) {
  std::string s = "aé€😀";  // 1 + 2 + 3 + 4 bytes
  EXPECT_EQ(truncate_bytes(s, 2), "a");
  EXPECT_EQ(truncate_bytes(s, 3), "aé");
  EXPECT_EQ(truncate_bytes(s, 9), "aé€");
  EXPECT_EQ(truncate_chars(s, 3), "aé€");
  EXPECT_EQ(char_count(s), 4u);
  EXPECT_EQ(ceil_char_boundary(s, 2), 3u);
}

TEST(Text, ReplacesInvalidSequences) {
  EXPECT_TRUE(is_valid_utf8("plain é \xEF\xBF\xBD"));
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));      // overlong
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));  // surrogate
  EXPECT_EQ(to_valid_utf8("a\xE2\x82z"), "a\xEF\xBF\xBDz");
}

TEST(Text, UnicodeClassesAndCase) {
  EXPECT_TRUE(is_alphanumeric(U'é'));
  EXPECT_TRUE(is_numeric(U'٣'));
  EXPECT_TRUE(is_whitespace(U'\u3000'));
  EXPECT_FALSE(is_whitespace(U'\u200B'));
  for (char32_t c : {U'_', U'a', U'Z', U'7', U'é', U'٣', U'ª'}) EXPECT_TRUE(is_name_char(c)) << uint32_t(c);
  for (char32_t c : {U'-', U'.', U' ', U'\u00a9', U'\u0301'}) EXPECT_FALSE(is_name_char(c)) << uint32_t(c);
  EXPECT_EQ(to_lower("ÀB"), "àb");
  EXPECT_EQ(to_upper("straße"), "STRASSE");
  EXPECT_EQ(trim("\u3000 x y \n"), "x y");
  EXPECT_EQ(split_whitespace(" a  b\tc "), (std::vector<std::string_view>{"a", "b", "c"}));
  EXPECT_EQ(split("a,,b", ','), (std::vector<std::string_view>{"a", "", "b"}));
}

TEST(Text, CollapsesWhiteSpace) {
  EXPECT_EQ(collapse_whitespace("  a\t\n b\u00a0c  "), "a b c");
  EXPECT_EQ(collapse_whitespace(" \n "), "");
}

TEST(Text, EscapedQuotedStaysOnOneLine) {
  EXPECT_EQ(escaped_quoted(""), "\"\"");
  EXPECT_EQ(escaped_quoted("a \"b\"\\\n\r\tc é"), "\"a \\\"b\\\"\\\\\\n\\r\\tc é\"");
  EXPECT_EQ(escaped_quoted(std::string("\x1b[31m\0\x1f", 7)), "\"\\u{1b}[31m\\u{0}\\u{1f}\"");
}

TEST(UnsignedDecimal, TakesDigitsWithOneOptionalPlus) {
  EXPECT_EQ(parse_unsigned_decimal("500"), 500u);
  EXPECT_EQ(parse_unsigned_decimal("+500"), 500u);
  EXPECT_EQ(parse_unsigned_decimal("18446744073709551615"), UINT64_MAX);
  for (std::string_view bad : {"", "+", "++5", "-5", " 5", "5 ", "5ms", "18446744073709551616", "0x10"}) {
    EXPECT_EQ(parse_unsigned_decimal(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace zarn::text
