#include <gtest/gtest.h>

#include "parser/parse_rows.hpp"

namespace zarn::parser {
namespace {

using namespace parse_rows;

constexpr std::string_view kC = R"(#include "util.h"
#include <stdio.h>
struct node { int v; struct node *next; };
typedef struct { struct hidden { int a; } h; } anon_t;
struct node *head;
struct node *mk(int v);
/** Adds two. */
int add(int a, int b) { return a + b; }
char *dup(const char *s) { return 0; }
char **argv_of(void) { return 0; }
union u { struct inner { int a; } i; };
enum color { RED };
#ifdef WITH_EXTRA
#include "extra/more.h"
static int extra(void) { return 1; }
#endif
)";

TEST(CCppExtractor, CFileModuleFunctionsTypesAndIncludes) {
  const ParseResult result = parse_source(kC, "src/list.c", "");
  EXPECT_EQ(rows(result), (List{
                              "module|src/list.c",
                              "struct|src/list.c::node",
                              "struct|src/list.c::node#L3",  // the type of its own `next` member
                              "struct|src/list.c::node#L5",
                              "struct|src/list.c::node#L6",  // a prototype's return type
                              "method|src/list.c::add",
                              "method|src/list.c::dup",  // past the pointer declarator
                              "method|src/list.c::argv_of",
                              "struct|src/list.c::inner",  // through the union, which gives nothing
                              "enum|src/list.c::color",
                              "method|src/list.c::extra",
                          }));
  EXPECT_EQ(relation_rows(result),
            (List{"src/list.c -> src/list.c::add", "src/list.c -> src/list.c::dup",
                  "src/list.c -> src/list.c::argv_of", "src/list.c -> src/list.c::extra"}));
  EXPECT_EQ(import_rows(result), (List{"util.h@1", "extra/more.h@14"}));

  const db::Node& module = result.nodes.front();
  EXPECT_EQ(module.name, "list.c");
  EXPECT_EQ(module.start_line, 1u);
  EXPECT_EQ(module.end_line, 17u);
  EXPECT_TRUE(module.is_exported);
  EXPECT_EQ(module.signature, std::nullopt);
  EXPECT_EQ(module.raw_body, std::nullopt);
  const db::Node& dup = named(result, "dup");
  EXPECT_EQ(dup.signature, "char *dup(const char *s) { return 0; }");
  EXPECT_EQ(dup.language, "c");
  EXPECT_EQ(dup.start_line, 9u);
  EXPECT_EQ(named(result, "add").docstring, "Adds two.");
}

TEST(CCppExtractor, HeaderIsCAndPrototypesGiveOnlyTheModule) {
  const ParseResult result = parse_source("int f(void);\nvoid g(int);\n", "include/api.h", "");
  EXPECT_EQ(rows(result), (List{"module|include/api.h"}));
  EXPECT_EQ(result.language, "c");
  EXPECT_EQ(result.nodes.front().language, "c");
  EXPECT_TRUE(result.relations.empty());

  const ParseResult empty = parse_source("", "empty.c", "");
  EXPECT_EQ(rows(empty), (List{"module|empty.c"}));
  EXPECT_EQ(empty.nodes.front().end_line, 1u);
}

constexpr std::string_view kCpp = R"(#include "a.hpp"
namespace n {
/// A box.
template <class T> class Box { public:
  /// Gets.
  T get() const { return v; }
  const T& ref() const { return v; }
  T* ptr() { return &v; }
  ~Box() {}
  operator bool() const { return true; }
  bool operator==(const Box& o) const { return true; }
#ifdef DEBUG
  void dump() {}
#endif
  class Inner { void f() {} };
  void after() {}
 private: T v; };
int Foo::bar(int x) { return x; }
std::string& name() { static std::string s; return s; }
}
)";

TEST(CCppExtractor, CppClassesMethodsAndFunctions) {
  const ParseResult result = parse_source(kCpp, "lib/box.cc", "");
  EXPECT_EQ(rows(result), (List{
                              "module|lib/box.cc",
                              "class|lib/box.cc::Box",
                              "method|lib/box.cc::Box::get",
                              "method|lib/box.cc::Box::ref",
                              "method|lib/box.cc::Box::ptr",
                              "method|lib/box.cc::Box::~Box",
                              "method|lib/box.cc::Box::operator bool",
                              "method|lib/box.cc::Box::operator==",
                              "method|lib/box.cc::Box::dump",
                              "class|lib/box.cc::Inner",
                              "method|lib/box.cc::Inner::f",
                              "method|lib/box.cc::Box::after",
                              "method|lib/box.cc::Foo::bar",
                              "method|lib/box.cc::name",
                          }));
  EXPECT_EQ(relation_rows(result), (List{
                                       "lib/box.cc::Box -> lib/box.cc::Box::get",
                                       "lib/box.cc::Box -> lib/box.cc::Box::ref",
                                       "lib/box.cc::Box -> lib/box.cc::Box::ptr",
                                       "lib/box.cc::Box -> lib/box.cc::Box::~Box",
                                       "lib/box.cc::Box -> lib/box.cc::Box::operator bool",
                                       "lib/box.cc::Box -> lib/box.cc::Box::operator==",
                                       "lib/box.cc::Box -> lib/box.cc::Box::dump",
                                       "lib/box.cc::Inner -> lib/box.cc::Inner::f",
                                       "lib/box.cc::Box -> lib/box.cc::Box::after",
                                       "lib/box.cc -> lib/box.cc::Foo::bar",
                                       "lib/box.cc -> lib/box.cc::name",
                                   }));
  EXPECT_EQ(import_rows(result), (List{"a.hpp@1"}));
  EXPECT_EQ(named(result, "name").language, "cpp");
  EXPECT_EQ(named(result, "Box").docstring, "A box.");
  EXPECT_EQ(named(result, "get").docstring, "Gets.");
  // The first line of the class itself, its trailing colon cut.
  EXPECT_EQ(named(result, "Box").signature, "class Box { public");
}

}  // namespace
}  // namespace zarn::parser
