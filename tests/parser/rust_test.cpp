#include <gtest/gtest.h>

#include "parser/parse_rows.hpp"

namespace zarn::parser {
namespace {

using namespace parse_rows;

constexpr std::string_view kRust = R"(use std::io;
mod net;

/// A point.
/// In two dimensions.
#[derive(Debug)]
pub struct Point;

//! Module note.
pub enum Shape { Circle }
trait Area { fn area(&self) -> f64 { 0.0 } }
type Meters = f64;

impl Point {
    pub fn new() -> Self { Point }
    type Unit = u8;
}
impl Area for Point {
    fn area(&self) -> f64 { 1.0 }
}
impl<T> Wrapper<T> {
    fn inner(&self) {}
}
mod geometry {
    pub(crate) fn scale() {
        fn helper() {}
    }
}
pub async fn fetch(url: &str,
                   timeout: u32) -> Result<(), Error> {
}
)";

TEST(RustExtractor, ItemsImplBlocksAndImports) {
  const ParseResult result = parse_source(kRust, "src/lib.rs", "");
  EXPECT_EQ(rows(result), (List{
                              "struct|src/lib.rs::Point",
                              "enum|src/lib.rs::Shape",
                              "trait|src/lib.rs::Area",
                              "method|src/lib.rs::Area::area",
                              "type_alias|src/lib.rs::Meters",
                              "method|src/lib.rs::Point::new",
                              "type_alias|src/lib.rs::Unit",
                              "method|src/lib.rs::Point::area",
                              "method|src/lib.rs::Wrapper::inner",
                              "function|src/lib.rs::scale",
                              "function|src/lib.rs::fetch",
                          }));
  // Both impl blocks of Point find the struct; no struct Wrapper is declared in the file.
  EXPECT_EQ(relation_rows(result), (List{
                                       "src/lib.rs::Area -> src/lib.rs::Area::area",
                                       "src/lib.rs::Point -> src/lib.rs::Point::new",
                                       "src/lib.rs::Point -> src/lib.rs::Unit",
                                       "src/lib.rs::Point -> src/lib.rs::Point::area",
                                   }));
  // The generic pass takes every `mod` item, an inline module too.
  EXPECT_EQ(import_rows(result), (List{"std::io@1", "net@2", "geometry@24"}));

  const db::Node& fetch = named(result, "fetch");
  EXPECT_EQ(fetch.signature, "pub async fn fetch(url: &str,");
  EXPECT_EQ(fetch.return_type, "Result<(), Error>");
  EXPECT_TRUE(fetch.is_async);
  EXPECT_TRUE(fetch.is_exported);
  EXPECT_EQ(fetch.start_line, 29u);
  EXPECT_EQ(fetch.end_line, 31u);
  EXPECT_EQ(fetch.language, "rust");
  EXPECT_EQ(fetch.raw_body->substr(0, 9), "pub async");

  EXPECT_TRUE(named(result, "scale").is_exported);  // pub(crate)
  const db::Node& point_area = result.nodes[7];
  ASSERT_EQ(point_area.fqn, "src/lib.rs::Point::area");
  EXPECT_FALSE(point_area.is_exported);
  EXPECT_EQ(named(result, "Point").signature, "pub struct Point;");
  EXPECT_EQ(named(result, "new").signature, "pub fn new() -> Self { Point }");
  EXPECT_EQ(point_area.signature, "fn area(&self) -> f64 { 1.0 }");
}

constexpr std::string_view kTablesAndBlocks = R"(/// File types.
#[rustfmt::skip]
pub const DEFAULT_TYPES: &[(&str, &[&str])] = &[
    ("rust", &["*.rs"]),
];
static mut COUNT: u32 = 0;
macro_rules! square {
    ($x:expr) => { $x * $x };
}
pub trait Walk {
    const DEPTH: usize;
    fn step(&self);
    /// Runs.
    fn run(&self) { self.step() }
}
struct Iter<T>(T);
impl<T> Iter<T> {
    const LIMIT: usize = 4;
    fn drive(&self) {}
}
impl<T> Walk for Iter<T> { fn step(&self) {} }
impl fmt::Display for foo::Iter { fn fmt(&self) {} }
impl<'a> From<&'a str> for &'a Iter<u8> { fn from(s: &str) -> Self { todo!() } }
impl Walk for [u8] { fn step(&self) {} }
extern "C" { fn strlen(s: *const u8) -> usize; }
const _: () = {
    impl Iter<u16> { fn wide(&self) {} }
};
)";

// Constants, statics, macros and the methods a trait declares are items of their own; an `impl` block
// for a generic, borrowed or path-qualified type belongs to the type's own name. `const _` is no item but
// a scope whose items are found.
TEST(RustExtractor, ConstantsMacrosTraitMethodsAndImplTypes) {
  const ParseResult result = parse_source(kTablesAndBlocks, "a.rs", "");
  EXPECT_EQ(rows(result), (List{
                              "variable|a.rs::DEFAULT_TYPES",
                              "variable|a.rs::COUNT",
                              "macro|a.rs::square",
                              "trait|a.rs::Walk",
                              "variable|a.rs::Walk::DEPTH",
                              "method|a.rs::Walk::step",
                              "method|a.rs::Walk::run",
                              "struct|a.rs::Iter",
                              "variable|a.rs::Iter::LIMIT",
                              "method|a.rs::Iter::drive",
                              "method|a.rs::Iter::step",
                              "method|a.rs::Iter::fmt",
                              "method|a.rs::Iter::from",
                              "method|a.rs::[u8]::step",
                              "method|a.rs::Iter::wide",
                          }));
  EXPECT_EQ(relation_rows(result), (List{
                                       "a.rs::Walk -> a.rs::Walk::DEPTH",
                                       "a.rs::Walk -> a.rs::Walk::step",
                                       "a.rs::Walk -> a.rs::Walk::run",
                                       "a.rs::Iter -> a.rs::Iter::LIMIT",
                                       "a.rs::Iter -> a.rs::Iter::drive",
                                       "a.rs::Iter -> a.rs::Iter::step",
                                       "a.rs::Iter -> a.rs::Iter::fmt",
                                       "a.rs::Iter -> a.rs::Iter::from",
                                       "a.rs::Iter -> a.rs::Iter::wide",
                                   }));
  const db::Node& table = named(result, "DEFAULT_TYPES");
  EXPECT_EQ(table.docstring, "File types.");
  EXPECT_TRUE(table.is_exported);
  EXPECT_EQ(table.signature, "pub const DEFAULT_TYPES: &[(&str, &[&str])] = &[");
  EXPECT_EQ(table.end_line, 5u);
  EXPECT_NE(table.raw_body->find("\"*.rs\""), std::string::npos);
  EXPECT_EQ(named(result, "square").signature, "macro_rules! square");
  // A trait's methods are as visible as the trait, and keep their own docs.
  const db::Node& run = result.nodes[6];
  ASSERT_EQ(run.fqn, "a.rs::Walk::run");
  EXPECT_TRUE(run.is_exported);
  EXPECT_EQ(run.docstring, "Runs.");
  EXPECT_EQ(named(result, "step").signature, "fn step(&self);");
}

TEST(RustExtractor, DocCommentsReachAcrossAttributesAndStopAtPlainComments) {
  struct Case {
    std::string_view source;
    std::optional<std::string> doc;
  };
  const Case cases[] = {
      {"/// One.\n///\n/// Two.\nfn f() {}\n", "One. Two."},  // blanks collapsed by the driver's compressor
      {"//! Inner.\nfn f() {}\n", "! Inner."},
      {"/// Kept.\n#[inline]\nfn f() {}\n", "Kept."},
      {"/// One.\n#[derive(Debug)]\n/// Two.\n#[serde(default)]\nfn f() {}\n", "One. Two."},
      {"/// Lost.\n// plain\n#[inline]\nfn f() {}\n", std::nullopt},
      {"/// Kept.\n// plain\nfn f() {}\n", std::nullopt},
      {"// plain\n/// Kept.\nfn f() {}\n", "Kept."},
      {"/* block */\nfn f() {}\n", std::nullopt},
      {"///\nfn f() {}\n", ""},
      {"fn f() {}\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(named(parse_source(c.source, "a.rs", ""), "f").docstring, c.doc);
  }
}

// Only the attributes directly above a function mark it as a test: a neighbour's text that merely
// contains "test" does not.
TEST(RustExtractor, TestsAreMarkedByTheirOwnAttributes) {
  struct Case {
    std::string_view source;
    bool is_test;
  };
  const Case cases[] = {
      {"#[test]\nfn f() {}\n", true},
      {"#[tokio::test]\nasync fn f() {}\n", true},
      {"#[test]\n#[should_panic]\nfn f() {}\n", true},
      {"#[test]\n/// Doc.\nfn f() {}\n", true},
      {"#[rstest]\nfn f() {}\n", true},
      {"#[test_case(1)]\nfn f() {}\n", true},
      {"#[cfg(latest)]\nfn f() {}\n", false},
      {"// the latest version\nfn f() {}\n", false},
      {"fn latest() {}\nfn f() {}\n", false},
      {"#[test]\nfn g() {}\nfn f() {}\n", false},
      {"#[inline]\nfn f() {}\n", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(named(parse_source(c.source, "a.rs", ""), "f").is_test, c.is_test);
  }
}

TEST(RustExtractor, ContainerMustComeFirstAndItemsNeedAName) {
  const ParseResult result =
      parse_source("impl Foo { fn early() {} }\nstruct Foo;\nimpl Foo { fn late() {} }\n", "a.rs", "");
  EXPECT_EQ(rows(result), (List{"method|a.rs::Foo::early", "struct|a.rs::Foo", "method|a.rs::Foo::late"}));
  EXPECT_EQ(relation_rows(result), (List{"a.rs::Foo -> a.rs::Foo::late"}));
  // Two overloads of one name in different impl blocks are told apart by their lines.
  EXPECT_EQ(rows(parse_source("impl A { fn f() {} }\nimpl A { fn f() {} }\n", "a.rs", "")),
            (List{"method|a.rs::A::f", "method|a.rs::A::f#L2"}));
}

TEST(RustExtractor, DeepNestingDoesNotExhaustTheStack) {
  constexpr size_t kDepth = 20'000;
  const ParseResult modules = parse_source(nested("mod m {", "}", kDepth) + "\nfn last() {}\n", "a.rs", "");
  EXPECT_EQ(rows(modules).back(), "function|a.rs::last");
  EXPECT_NO_THROW(parse_source(nested("[\n", "]\n", 50'000), "a.rs", ""));
}

}  // namespace
}  // namespace zarn::parser
