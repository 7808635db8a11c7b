#include <gtest/gtest.h>

#include "parser/parse.hpp"
#include "parser/parse_rows.hpp"

namespace zarn::parser {
namespace {

using namespace parse_rows;
using namespace std::string_literals;

constexpr std::string_view kPython = R"(from . import (a as b, c)
from ..pkg.mod import *
import os.path, numpy as np
from __future__ import annotations

class Shop:
    r"""Sells things.
      Second line.
    Third line.
    Fourth line."""

    def __init__(self):
        pass

    def _cache(self) -> list[int]:
        def inner():
            pass

    @property
    def test_total(self): return 1

    if True:
        def hidden(self): pass

    class Inner:
        def method(self): pass

@decorator
async def fetch():
    x = 1
    """Not a docstring."""

if __name__ == "__main__":
    def main(): pass

def make():
    class Local: pass
)";

TEST(Python, DeclarationsImportsAndFields) {
  const ParseResult r = parse_source(kPython, "app/shop.py", "");
  EXPECT_EQ(rows(r), (List{"class|app/shop.py::Shop", "method|app/shop.py::Shop::__init__",
                           "method|app/shop.py::Shop::_cache", "method|app/shop.py::Shop::test_total",
                           "class|app/shop.py::Inner", "method|app/shop.py::Inner::method",
                           "function|app/shop.py::fetch", "function|app/shop.py::main",
                           "function|app/shop.py::make"}));
  EXPECT_EQ(relation_names(r),
            (List{"Shop -> __init__", "Shop -> _cache", "Shop -> test_total", "Inner -> method"}));
  EXPECT_EQ(import_rows(r), (List{".@1:a,c", "..pkg.mod@2", "os.path@3", "numpy@3"}));

  const db::Node& shop = named(r, "Shop");
  // Three lines joined with their indentation kept, then compressed by the driver, which collapses blanks.
  EXPECT_EQ(shop.docstring, "Sells things. Second line. Third line.");
  EXPECT_EQ(shop.signature, "class Shop");
  EXPECT_TRUE(named(r, "__init__").is_exported);
  EXPECT_FALSE(named(r, "_cache").is_exported);
  EXPECT_EQ(named(r, "_cache").return_type, "list[int]");
  EXPECT_EQ(named(r, "__init__").return_type, std::nullopt);
  EXPECT_TRUE(named(r, "test_total").is_test);
  EXPECT_EQ(named(r, "test_total").signature, "def test_total(self): return 1");
  const db::Node& fetch = named(r, "fetch");
  EXPECT_TRUE(fetch.is_async);
  EXPECT_EQ(fetch.start_line, 29u);  // the def, not the decorator
  EXPECT_EQ(fetch.docstring, std::nullopt);
  EXPECT_EQ(fetch.language, "python");
}

// A module-level name assigned a literal table of more than a line is a Node; one-line values, calls,
// comprehensions, several targets and assignments inside classes or functions are not.
TEST(Python, ModuleLevelTablesOfMoreThanALine) {
  constexpr std::string_view kTables = R"(LIMIT = 3
ROUTES = {
    "home": "views.home",
}
_PRIVATE: list[str] = [
    "a",
]
if DEBUG:
    PAIRS = (
        1, 2)
    FLAGS = {
        "a",
    }
CALLED = dict(
    a=1,
)
SQUARES = [
    i * i for i in range(3)
]
a, b = [
    1, 2]
class Settings:
    TABLE = {
        "x": 1,
    }
def f():
    INNER = [
        1,
    ]
)";
  const ParseResult r = parse_source(kTables, "app/conf.py", "");
  EXPECT_EQ(rows(r), (List{"variable|app/conf.py::ROUTES", "variable|app/conf.py::_PRIVATE",
                           "variable|app/conf.py::PAIRS", "variable|app/conf.py::FLAGS",
                           "class|app/conf.py::Settings", "function|app/conf.py::f"}));
  const db::Node& routes = named(r, "ROUTES");
  EXPECT_EQ(routes.signature, "ROUTES = {");
  EXPECT_EQ(routes.start_line, 2u);
  EXPECT_EQ(routes.end_line, 4u);
  EXPECT_TRUE(routes.is_exported);
  EXPECT_NE(routes.raw_body->find("views.home"), std::string::npos);
  EXPECT_FALSE(named(r, "_PRIVATE").is_exported);
  EXPECT_EQ(named(r, "_PRIVATE").signature, "_PRIVATE: list[str] = [");
}

TEST(Python, NamesDecodeFromEveryEncoding) {
  const std::string utf16le =
      "\xFF\xFE"
      "d\0e\0f\0 \0c\0a\0f\0\xE9\0(\0)\0:\0 \0p\0a\0s\0s\0"s;
  for (const std::string& bytes : {"def caf\xC3\xA9(): pass"s, "def caf\xE9(): pass"s, utf16le}) {
    const ParseResult r = parse_source(bytes, "m.py", "");
    ASSERT_EQ(r.nodes.size(), 1u);
    EXPECT_EQ(r.nodes[0].name, "caf\xC3\xA9");
    EXPECT_EQ(r.nodes[0].fqn, "m.py::caf\xC3\xA9");
  }
}

}  // namespace
}  // namespace zarn::parser
