#include <gtest/gtest.h>

#include "parser/parse_rows.hpp"

namespace zarn::parser {
namespace {

using namespace parse_rows;

TEST(CssExtractor, RulesPropertiesAndKeyframes) {
  constexpr std::string_view kCss = R"(:root { --main: #fff; color: red; -- : 1px; }
@media (min-width: 1px) { .a,
    .b { color: blue; } }
@keyframes spin { from { top: 0; } }
.a, .b { margin: 0; }
)";
  const ParseResult result = parse_source(kCss, "web/site.css", "");
  EXPECT_EQ(rows(result), (List{
                              "rule|web/site.css:::root",
                              "variable|web/site.css::--main",
                              "variable|web/site.css::--",
                              "rule|web/site.css::.a, .b",  // one line, single spaces
                              "keyframes|web/site.css::@keyframes spin",
                              "rule|web/site.css::.a, .b#L5",
                          }));
  EXPECT_TRUE(result.relations.empty());
  EXPECT_TRUE(result.imports.empty());
  const db::Node& media_rule = result.nodes[3];
  EXPECT_EQ(media_rule.signature, ".a, .b");
  EXPECT_EQ(media_rule.start_line, 2u);
  EXPECT_EQ(media_rule.end_line, 3u);
  EXPECT_EQ(media_rule.raw_body, ".a,\n    .b { color: blue; }");
  EXPECT_EQ(media_rule.language, "css");
  EXPECT_TRUE(media_rule.is_exported);
}

TEST(CssExtractor, ScssMixinsFunctionsAndNestedRules) {
  constexpr std::string_view kScss = R"(@mixin pad($x) { padding: $x; }
@function dbl($x) { @return $x * 2; }
@mixin plain { color: red; }
.a { .b { color: red; } @include pad(1px); }
)";
  const ParseResult result = parse_source(kScss, "web/site.scss", "");
  EXPECT_EQ(rows(result), (List{
                              "mixin|web/site.scss::@mixin pad",
                              "function|web/site.scss::@function dbl",
                              "mixin|web/site.scss::@mixin plain",
                              "rule|web/site.scss::.a",
                              "rule|web/site.scss::.b",
                          }));
}

TEST(CssExtractor, NamesOutOfBoundsGiveNothingButTheirInsidesStillCount) {
  const std::string long_property = "--" + std::string(199, 'p');  // 201 bytes
  const std::string long_selector = "." + std::string(200, 's');
  const std::string sheet = ":root { " + long_property + ": 1; --" + std::string(198, 'q') + ": 2; }\n" +
                            long_selector + " { .inner { color: red; } }\n";
  const ParseResult result = parse_source(sheet, "a.css", "");
  EXPECT_EQ(rows(result),
            (List{"rule|a.css:::root", "variable|a.css::--" + std::string(198, 'q'), "rule|a.css::.inner"}));
}

TEST(CssExtractor, StopsAtFourHundredNodes) {
  std::string sheet;
  for (int i = 0; i < 500; ++i) sheet += ".r" + std::to_string(i) + " { color: red; }\n";
  const ParseResult result = parse_source(sheet, "big.css", "");
  ASSERT_EQ(result.nodes.size(), 400u);
  EXPECT_EQ(result.nodes.back().name, ".r399");
}

TEST(CssExtractor, MinifiedSheetIsNotWalked) {
  std::string sheet;
  for (int i = 0; i < 200; ++i) sheet += ".r" + std::to_string(i) + "{color:red}";
  EXPECT_TRUE(parse_source(sheet, "site.min.css", "").nodes.empty());
  sheet.resize(1000);  // too short to count as minified
  EXPECT_FALSE(parse_source(sheet, "short.css", "").nodes.empty());
}

}  // namespace
}  // namespace zarn::parser
