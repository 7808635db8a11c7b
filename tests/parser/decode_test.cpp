#include "parser/decode.hpp"

#include <gtest/gtest.h>

#include "parser/parse.hpp"
#include "parser/relative_path.hpp"

namespace zarn::parser {
namespace {

using namespace std::string_literals;

TEST(Decode, ChoosesByValidityThenByteOrderMark) {
  EXPECT_EQ(decode_source("\xEF\xBB\xBF"
                          "abc"),
            "\xEF\xBB\xBF"
            "abc");  // valid UTF-8 keeps its mark
  EXPECT_EQ(decode_source("\xEF\xBB\xBF"
                          "a\xFF"),
            "a\xEF\xBF\xBD");  // invalid loses it
  EXPECT_EQ(decode_source("\xFF\xFE"
                          "a\0\xE9\0"s),
            "a\xC3\xA9");
  EXPECT_EQ(decode_source("\xFE\xFF"
                          "\0a\0\xE9"s),
            "a\xC3\xA9");
  EXPECT_EQ(decode_source("\xFF\xFE"), "");
  EXPECT_EQ(decode_source("\xEF\xBB"), "\xC3\xAF\xC2\xBB");  // too short for the mark: windows-1252
  EXPECT_EQ(decode_source("caf\xE9"), "caf\xC3\xA9");
}

TEST(Decode, Windows1252MapsEveryByte) {
  // The euro sign, the curly quotes, and the five bytes the code page leaves undefined.
  EXPECT_EQ(decode_windows_1252("\x80\x93\x94"), "\xE2\x82\xAC\xE2\x80\x9C\xE2\x80\x9D");
  EXPECT_EQ(decode_windows_1252("\x81\x8D\x8F\x90\x9D"), "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D");
  EXPECT_EQ(decode_windows_1252("\xFF"), "\xC3\xBF");
}

TEST(Decode, Utf16PairsAndMalformedUnits) {
  EXPECT_EQ(decode_utf16("\x3D\xD8\x00\xDE"s, false), "\xF0\x9F\x98\x80");  // a surrogate pair
  EXPECT_EQ(decode_utf16("\x3D\xD8"
                         "a\0"s,
                         false),
            "\xEF\xBF\xBD"
            "a");                                               // a lone high surrogate
  EXPECT_EQ(decode_utf16("\x00\xDE"s, false), "\xEF\xBF\xBD");  // a lone low surrogate
  EXPECT_EQ(decode_utf16("a\0b"s, false), "a\xEF\xBF\xBD");     // an odd last byte
}

TEST(Decode, RelativePathStripsTheRootByComponents) {
  EXPECT_EQ(relative_path("/repo/src/a.py", "/repo"), "src/a.py");
  EXPECT_EQ(relative_path("/repo/src/a.py", "/repo/"), "src/a.py");
  EXPECT_EQ(relative_path("/repository/a.py", "/repo"), "/repository/a.py");
  EXPECT_EQ(relative_path("/other/a.py", "/repo"), "/other/a.py");
  EXPECT_EQ(relative_path("/repo/a\\b.py", "/repo"), "a/b.py");
  EXPECT_EQ(relative_path("/repo/caf\xE9.py", "/repo"), "caf\xEF\xBF\xBD.py");
}

}  // namespace
}  // namespace zarn::parser
