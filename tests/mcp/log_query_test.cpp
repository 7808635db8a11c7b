#include "mcp/log_query/log_query.hpp"

#include <gtest/gtest.h>

namespace zarn::mcp::log_query {
namespace {

TEST(LogQuery, FileLocations) {
  struct Case {
    std::string_view text;
    bool located;
  };
  const Case cases[] = {
      {"at src/app.ts:10:5", true},
      {"x.py, line 3", true},
      {"at Foo.Bar() in C:\\src\\a.cs:line 7", true},
      {"open \"lib/a.js\": no such file", true},
      {"Main.java:25", true},
      {"Main.kt:25", false},                                // not a known extension
      {"File \"app/views.py\", line 12, in index", false},  // quote, then comma: left to the log markers
      {"see notes.ts and then lib.ts:3", false},            // only the first .ts is looked at
      {"ends in main.go", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(has_file_location(c.text), c.located) << c.text;
}

TEST(LogQuery, IdentifierTokensAreKeptOnceInFirstSeenOrder) {
  std::vector<std::string> identifiers;
  std::unordered_set<std::string> seen;
  for (std::string_view t :
       {"NullPointerException", "error", "user_id", "connection", "0x1f", "deadbeef00", "DEADBEEF00",
        "XmlParser", "ABC", "NullPointerException", "Ab", "_x", "", "Éclair", "DEAD0"}) {
    std::string token(t);
    push_identifier_token(token, identifiers, seen);
    EXPECT_TRUE(token.empty()) << t;
  }
  EXPECT_EQ(identifiers, (std::vector<std::string>{"NullPointerException", "user_id", "XmlParser", "ABC",
                                                   "Éclair", "DEAD0"}));
}

}  // namespace
}  // namespace zarn::mcp::log_query
