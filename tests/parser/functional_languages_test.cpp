#include <gtest/gtest.h>

#include "parser/parse_rows.hpp"

namespace zarn::parser {
namespace {

using namespace parse_rows;

constexpr std::string_view kClojure = R"((ns app.core
  (:require [clojure.string :as str]))

(def ^:dynamic *level* 1)
(defonce cache (atom {}))
(defn ^:private helper [x] x)
(defn- secret [x]
  (let [y 1]
    (def inner y)))
(defmacro unless [c & body] `(if ~c nil (do ~@body)))
(defmulti area :shape)
(defmethod area :circle [c] 1)
(defprotocol Shape (perimeter [s]))
(defrecord Circle [r])
(deftype Box [w])
(clojure.core/defn qualified [] 1)
(comment
  (defn scratch [] 2))
)";

constexpr std::string_view kHaskell = R"(module Shapes (area) where

import qualified Data.Map as M
import Data.List (sort)

type Name = String
data Shape = Circle Double | Square Double
newtype Meters = Meters Double

area :: Shape -> Double
area (Circle r) = 3.14 * r * r
area (Square s) = s * s

(<+>) :: Int -> Int -> Int
(<+>) a b = a + b

main = print (area (Square 2))

class Pretty a where
  pretty :: a -> String
  pretty _ = ""
)";

constexpr std::string_view kElixir = R"(defmodule App.Shapes do
  use GenServer
  alias App.Repo

  def zero, do: 0
  def area(%{r: r}) when r > 0, do: 3.14 * r * r
  defp secret(x) do
    x
  end

  defmodule Inner do
    import Enum
    def hi, do: :hi
  end

  def area(other), do: other
end

def outside(x), do: x
)";

TEST(FunctionalExtractors, DefinitionsAndImportsOfEachLanguage) {
  struct Case {
    std::string_view path;
    std::string_view source;
    List rows;
    List imports;
  };
  const Case cases[] = {
      {"src/app/core.clj",
       kClojure,
       {"module|src/app/core.clj::app.core", "variable|src/app/core.clj::*level*",
        "variable|src/app/core.clj::cache", "function|src/app/core.clj::helper",
        "function|src/app/core.clj::secret", "function|src/app/core.clj::unless",
        "function|src/app/core.clj::area", "function|src/app/core.clj::area#L12",
        "class|src/app/core.clj::Shape", "class|src/app/core.clj::Circle", "class|src/app/core.clj::Box",
        "function|src/app/core.clj::scratch"},
       {}},
      {"Shapes.hs",
       kHaskell,
       {"type_alias|Shapes.hs::Name", "type_alias|Shapes.hs::Shape", "type_alias|Shapes.hs::Meters",
        "function|Shapes.hs::area", "function|Shapes.hs::area#L12", "function|Shapes.hs::main",
        "function|Shapes.hs::pretty"},
       {"Data.Map@3", "Data.List@4"}},
      {"lib/shapes.ex",
       kElixir,
       {"module|lib/shapes.ex::App.Shapes", "function|lib/shapes.ex::App.Shapes::zero",
        "function|lib/shapes.ex::App.Shapes::area", "function|lib/shapes.ex::App.Shapes::secret",
        "module|lib/shapes.ex::Inner", "function|lib/shapes.ex::Inner::hi",
        "function|lib/shapes.ex::App.Shapes::area#L16", "function|lib/shapes.ex::outside"},
       {"GenServer@2", "App.Repo@3", "Enum@12"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const ParseResult result = parse_source(c.source, c.path, "");
    EXPECT_EQ(rows(result), c.rows);
    EXPECT_EQ(import_rows(result), c.imports);
  }
}

TEST(FunctionalExtractors, ClojureNamesSignaturesAndPrivacy) {
  const ParseResult result = parse_source(kClojure, "core.clj", "");
  EXPECT_EQ(named(result, "app.core").signature, "(ns app.core)");
  EXPECT_EQ(named(result, "app.core").end_line, 2u);
  EXPECT_EQ(named(result, "helper").signature, "(defn ^:private helper [x] x)");
  EXPECT_TRUE(named(result, "helper").is_exported);
  EXPECT_FALSE(named(result, "secret").is_exported);
  EXPECT_EQ(named(result, "secret").raw_body, "(defn- secret [x]\n  (let [y 1]\n    (def inner y)))");
  EXPECT_EQ(named(result, "Box").language, "clojure");

  const std::string long_name(200, 'n');
  EXPECT_TRUE(parse_source("(defn " + long_name + " [] 1)", "a.clj", "").nodes.empty());
  EXPECT_EQ(rows(parse_source("(defrecord " + long_name + " [])", "a.clj", "")),
            (List{"class|a.clj::" + long_name}));
  EXPECT_EQ(rows(parse_source("(defn " + std::string(199, 'n') + " [] 1)", "a.clj", "")).size(), 1u);
}

TEST(FunctionalExtractors, HaskellNodes) {
  const ParseResult result = parse_source(kHaskell, "Shapes.hs", "");
  EXPECT_EQ(named(result, "Shape").signature, "data Shape = Circle Double | Square Double");
  EXPECT_EQ(result.nodes[3].signature, "area (Circle r) = 3.14 * r * r");
  EXPECT_TRUE(result.nodes[3].is_exported);
  EXPECT_EQ(result.nodes[3].start_line, 11u);
  EXPECT_EQ(result.relations.size(), 0u);
}

TEST(FunctionalExtractors, ElixirModulesContainTheirFunctions) {
  const ParseResult result = parse_source(kElixir, "lib/shapes.ex", "");
  EXPECT_EQ(relation_rows(result), (List{
                                       "lib/shapes.ex::App.Shapes -> lib/shapes.ex::App.Shapes::zero",
                                       "lib/shapes.ex::App.Shapes -> lib/shapes.ex::App.Shapes::area",
                                       "lib/shapes.ex::App.Shapes -> lib/shapes.ex::App.Shapes::secret",
                                       "lib/shapes.ex::Inner -> lib/shapes.ex::Inner::hi",
                                       "lib/shapes.ex::App.Shapes -> lib/shapes.ex::App.Shapes::area#L16",
                                   }));
  const db::Node& module = named(result, "App.Shapes");
  EXPECT_EQ(module.signature, "defmodule App.Shapes");
  EXPECT_EQ(module.start_line, 1u);
  EXPECT_EQ(module.end_line, 17u);
  EXPECT_TRUE(named(result, "zero").is_exported);
  EXPECT_FALSE(named(result, "secret").is_exported);
  EXPECT_EQ(named(result, "zero").signature, "def zero, do: 0");
  EXPECT_EQ(named(result, "secret").raw_body, "defp secret(x) do\n    x\n  end");
}

// Every walk keeps its own stack: a file nested far deeper than any call stack allows still parses.
TEST(FunctionalExtractors, DeepNestingDoesNotExhaustTheStack) {
  constexpr size_t kDepth = 50'000;
  EXPECT_EQ(rows(parse_source(nested("(", ")", kDepth) + "\n(defn last [] 1)\n", "a.clj", "")),
            (List{"function|a.clj::last"}));
  // The grammar itself gives up on types nested this deep; a moderate depth still shows the walk.
  EXPECT_EQ(rows(parse_source("x :: " + nested("(", ")", 100) + "\nlast = 1\n", "a.hs", "")),
            (List{"function|a.hs::last"}));
  EXPECT_EQ(rows(parse_source(nested("f(", ")", kDepth) + "\ndef last, do: 1\n", "a.ex", "")),
            (List{"function|a.ex::last"}));
  for (const char* path : {"b.clj", "b.hs", "b.ex"})
    EXPECT_NO_THROW(parse_source(nested("[\n", "]\n", kDepth), path, ""));
}

}  // namespace
}  // namespace zarn::parser
