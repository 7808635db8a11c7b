#include <gtest/gtest.h>

#include "parser/parse.hpp"

namespace zarn::parser {
namespace {

// "module@line" for each import of the file, in order.
std::vector<std::string> imports(std::string_view path, std::string_view source) {
  std::vector<std::string> out;
  for (const ImportRecord& r : parse_source(source, path, "").imports) {
    EXPECT_EQ(r.file_path, path);
    EXPECT_TRUE(r.names.empty());
    out.push_back(r.module + "@" + std::to_string(r.line));
  }
  return out;
}

using List = std::vector<std::string>;

TEST(GenericImports, StatementsOfEachLanguage) {
  struct Case {
    std::string_view path;
    std::string_view source;
    List expected;
  };
  const Case cases[] = {
      {"a.go",
       "package p\nimport (\n  \"fmt\"\n  u \"example.com/util\"\n)\n",
       {"fmt@3", "example.com/util@4"}},
      {"a.rs", "use std::io;\nmod net;\n", {"std::io@1", "net@2"}},
      {"A.java", "import java.util.List;\n", {"java.util.List@1"}},
      {"a.cs", "using System.Text;\nusing IO = System.IO;\n", {"System.Text@1", "System.IO@2"}},
      {"a.kt",
       "package app\nimport app.util.Strings\nimport app.other.*\n",
       {"app.util.Strings@2", "app.other@3"}},
      {"a.scala", "import app.util.Strings\n", {"app.util.Strings@1"}},
      {"a.swift", "import Foundation\n", {"Foundation@1"}},
      {"a.hs",
       "module M where\nimport Data.List (sort)\nimport qualified App.Util as U\n",
       {"Data.List@2", "App.Util@3"}},
      {"a.fs", "module App.Shop\nopen System.IO\n", {"System.IO@2"}},
      {"a.ml", "open Util\n", {"Util@1"}},
      {"a.php",
       "<?php\nuse App\\Models\\User;\nrequire 'a.php';\nrequire_once 'b.php';\ninclude_once \"c.php\";\n",
       {"App\\Models\\User@2", "a.php@3", "b.php@4", "c.php@5"}},
      {"a.m",
       "#import <Foundation/Foundation.h>\n#include \"util.h\"\n",
       {"<Foundation/Foundation.h>@1", "util.h@2"}},
      {"a.groovy", "import app.Util;\n", {"app.Util@1"}},
      {"a.jl", "using LinearAlgebra\nimport Base.show\n", {"LinearAlgebra@1", "Base.show@2"}},
  };
  for (const Case& c : cases) EXPECT_EQ(imports(c.path, c.source), c.expected) << c.path;
}

TEST(GenericImports, CallsCountWhenTheCalleeEndsWithAKeyword) {
  EXPECT_EQ(imports("a.rb", "require 'json'\nrequire_relative \"../lib/util\"\nputs 'x'\n"),
            (List{"json@1", "../lib/util@2"}));
  EXPECT_EQ(imports("a.rb", "download 'file'\n"), (List{"download@1"}));  // its own name comes first
  EXPECT_EQ(imports("a.ex", "defmodule M do\n  use Foo\n  alias Foo.Bar\n  IO.puts(1)\nend\n"),
            (List{"Foo@2", "Foo.Bar@3"}));
  EXPECT_EQ(imports("a.R", "library(dplyr)\nprint(1)\n"), (List{"dplyr@1"}));
  EXPECT_EQ(imports("a.lua", "local util = require(\"util\")\n"), (List{"util@1"}));
}

TEST(GenericImports, ZigNeedsAPathLikeSource) {
  EXPECT_EQ(imports("a.zig", "const std = @import(\"std\");\nconst u = @import(\"util.zig\");\n"),
            (List{"util.zig@2"}));
}

TEST(GenericImports, LanguagesWithoutImportKindsGetNone) {
  EXPECT_EQ(imports("a.py", "x = 1\n"), List{});
  EXPECT_EQ(imports("a.sh", "source ./lib.sh\n"), List{});
}

}  // namespace
}  // namespace zarn::parser
