#include <gtest/gtest.h>

#include "parser/parse_rows.hpp"

namespace zarn::parser {
namespace {

using namespace parse_rows;

constexpr std::string_view kGo = R"(package shapes

import (
	"fmt"
	str "strings"
)

const Pi = 3.14

var count int

func (c *Circle) Area() float64 {
	return Pi * c.r * c.r
}

// Circle is round.
//
/* Really. */
type Circle struct {
	r float64
}

type (
	Shape interface{ Area() float64 }
	Name  string
)

type Alias = Circle

type Reader interface {
	Read() error
}

type Meters float64

func (l List[T]) Len() int { return len(l) }

func (Remote) Call() {}

func NewCircle(r float64) (*Circle, error) {
	return &Circle{r}, nil
}

func TestArea(t *testing.T) {}
func BenchmarkArea(b *testing.B) {}
func FuzzArea(f *testing.F) {}
func main() {}
func Über() {}
)";

TEST(GoExtractor, DeclarationsMethodsAndImports) {
  const ParseResult result = parse_source(kGo, "shapes/circle.go", "");
  EXPECT_EQ(rows(result), (List{
                              "method|shapes/circle.go::Circle::Area",
                              "struct|shapes/circle.go::Circle",
                              "interface|shapes/circle.go::Shape",
                              "interface|shapes/circle.go::Reader",
                              "type_alias|shapes/circle.go::Meters",
                              "method|shapes/circle.go::List[T]::Len",
                              "method|shapes/circle.go::Remote::Call",
                              "function|shapes/circle.go::NewCircle",
                              "function|shapes/circle.go::TestArea",
                              "function|shapes/circle.go::BenchmarkArea",
                              "function|shapes/circle.go::FuzzArea",
                              "function|shapes/circle.go::main",
                              "function|shapes/circle.go::Über",
                          }));
  // The struct comes after its method and still contains it; List[T] and Remote are declared elsewhere.
  EXPECT_EQ(relation_rows(result), (List{"shapes/circle.go::Circle -> shapes/circle.go::Circle::Area"}));
  // The path of an aliased import, not its alias.
  EXPECT_EQ(import_rows(result), (List{"fmt@4", "strings@5"}));
}

TEST(GoExtractor, NodeFields) {
  const ParseResult result = parse_source(kGo, "shapes/circle.go", "");
  const db::Node& circle = named(result, "Circle");
  EXPECT_EQ(circle.signature, "type Circle struct {");
  // The block keeps its text from the first "*"; the driver then compresses it (blanks and filler words).
  EXPECT_EQ(circle.docstring, "Circle is round. * */");
  EXPECT_EQ(circle.start_line, 19u);
  EXPECT_EQ(circle.end_line, 21u);
  EXPECT_TRUE(circle.is_exported);
  EXPECT_EQ(circle.return_type, std::nullopt);

  const db::Node& shape = named(result, "Shape");  // a grouped declaration spans the group
  EXPECT_EQ(shape.start_line, 23u);
  EXPECT_EQ(shape.end_line, 26u);

  const db::Node& area = named(result, "Area");
  EXPECT_EQ(area.signature, "func (c *Circle) Area() float64");
  EXPECT_EQ(area.return_type, "float64");
  EXPECT_EQ(area.docstring, std::nullopt);
  EXPECT_EQ(area.raw_body, "func (c *Circle) Area() float64 {\n\treturn Pi * c.r * c.r\n}");

  EXPECT_EQ(named(result, "NewCircle").return_type, "(*Circle, error)");
  EXPECT_EQ(named(result, "Len").signature, "func (l List[T]) Len() int { return len(l) }");

  struct Flags {
    std::string_view name;
    bool is_test;
    bool is_exported;
  };
  for (const Flags& f :
       {Flags{"TestArea", true, true}, Flags{"BenchmarkArea", true, true}, Flags{"FuzzArea", false, true},
        Flags{"main", false, false}, Flags{"Über", false, true}}) {
    SCOPED_TRACE(f.name);
    EXPECT_EQ(named(result, f.name).is_test, f.is_test);
    EXPECT_EQ(named(result, f.name).is_exported, f.is_exported);
  }
}

// Constants and variables give a Node once they hold more than a line: a group as one Node named by its
// first name, a table by its own.
TEST(GoExtractor, ValueDeclarationsOfMoreThanALine) {
  constexpr std::string_view kValues = R"(package p

const One = 1
var Two, three = 2, 3

// Kinds of token.
const (
	_ Kind = iota
	KindName
	KindNumber
)

var extensions = map[string]string{
	".go": "go",
}

var (
	errShort = errors.New("short")
)
)";
  const ParseResult result = parse_source(kValues, "p/values.go", "");
  EXPECT_EQ(rows(result), (List{
                              "variable|p/values.go::KindName",
                              "variable|p/values.go::extensions",
                              "variable|p/values.go::errShort",
                          }));
  struct Expected {
    std::string_view name;
    std::string_view signature;
    uint32_t start_line, end_line;
    bool is_exported;
  };
  for (const Expected& e : {Expected{"KindName", "const KindName", 7, 11, true},
                            Expected{"extensions", "var extensions = map[string]string{", 13, 15, false},
                            Expected{"errShort", "var errShort = errors.New(\"short\")", 17, 19, false}}) {
    SCOPED_TRACE(e.name);
    const db::Node& node = named(result, e.name);
    EXPECT_EQ(node.signature, e.signature);
    EXPECT_EQ(node.start_line, e.start_line);
    EXPECT_EQ(node.end_line, e.end_line);
    EXPECT_EQ(node.is_exported, e.is_exported);
  }
  EXPECT_EQ(named(result, "KindName").docstring, "Kinds of token.");
  EXPECT_NE(named(result, "extensions").raw_body->find("\".go\": \"go\""), std::string::npos);
}

TEST(GoExtractor, OnlyTopLevelDeclarationsAndFlatFilesStayLinear) {
  EXPECT_EQ(parse_source(nested("func f() {\n", "}\n", 20'000), "a.go", "").nodes.size(), 1u);
  std::string flat = "package p\n";
  for (int i = 0; i < 20'000; ++i) flat += "// c\n";
  flat += "func F() {}\n";
  const ParseResult result = parse_source(flat, "a.go", "");
  ASSERT_EQ(result.nodes.size(), 1u);
  EXPECT_EQ(result.nodes[0].docstring->size(), 20'000u * 2 - 1);
}

}  // namespace
}  // namespace zarn::parser
