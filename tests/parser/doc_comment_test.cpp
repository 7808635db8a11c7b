#include <gtest/gtest.h>

#include "base/text.hpp"
#include "parser/doc_comment_clean.hpp"
#include "parser/parse_rows.hpp"

namespace zarn::parser {
namespace {

using namespace parse_rows;

std::optional<std::string> doc_of(std::string_view source, std::string_view path, std::string_view name) {
  return named(parse_source(source, path, ""), name).docstring;
}

// Each comment style, through its language's walker: markers stripped, lines joined with single spaces.
TEST(DocComments, EachStyleGivesItsText) {
  struct Case {
    std::string_view path;
    std::string_view source;
    std::string_view name;
    std::optional<std::string> docstring;
  };
  const Case cases[] = {
      {"A.java", "class A {\n  /**\n   * Reads   the box.\n   * Twice.\n   */\n  void get() {}\n}\n", "get",
       "Reads the box. Twice."},
      {"A.java", "/** One line. */\nclass A {}\n", "A", "One line."},
      {"A.java", "class A {\n  /// First.\n  /// Second.\n  void get() {}\n}\n", "get", "First. Second."},
      {"A.java", "class A {\n  //// Banner.\n  void get() {}\n}\n", "get", std::nullopt},
      {"A.java", "class A {\n  /**/\n  void get() {}\n}\n", "get", std::nullopt},
      {"A.java", "class A {\n  // Plain.\n  void get() {}\n}\n", "get", std::nullopt},
      // A block comment ends the block; a doc line after code on its line is no doc comment.
      {"A.java", "class A {\n  /// Lost.\n  /** Kept. */\n  void get() {}\n}\n", "get", "Kept."},
      {"A.java", "class A {\n  int x; /// Tail.\n  void get() {}\n}\n", "get", std::nullopt},
      {"s.rb", "class S\n  # Gets it.\n  def get; end\nend\n", "get", "Gets it."},
      {"s.rb", "# frozen_string_literal: true\n# A shop.\nclass Shop; end\n", "Shop", "A shop."},
      {"s.rb", "#!/usr/bin/env ruby\ndef top; end\n", "top", std::nullopt},
      {"s.sh", "# Greets.\n# shellcheck disable=SC2034\ngreet() { :; }\n", "greet", "Greets."},
      {"m.lua", "-- Plain.\n--- Adds.\nfunction add() end\n", "add", "Adds."},
      {"m.lua", "-- Plain.\nfunction add() end\n", "add", std::nullopt},
      {"p.ps1", "<#\n.SYNOPSIS\nGets a thing.\n.PARAMETER Path\nWhere it is.\n#>\nfunction Get-Thing { }\n",
       "Get-Thing", "Gets a thing. Path Where it is."},
      {"m.ml", "(** Adds two. *)\nlet add a b = a + b\n", "add", "Adds two."},
      {"m.ml", "(*** Banner. *)\nlet add a b = a + b\n", "add", std::nullopt},
      {"m.kt", "/** Kotlin docs. */\nfun top() {}\n", "top", "Kotlin docs."},
      {"m.fs", "/// Adds.\nlet add a b = a + b\nmodule M =\n  /// Inner.\n  let f x = x\n", "f", "Inner."},
      {"m.fs", "/// Adds.\nlet add a b = a + b\n", "add", "Adds."},
      {"a.dart", "class A {\n  /// Dart.\n  @override\n  String toString() {\n    return '';\n  }\n}\n",
       "toString", "Dart."},
      {"b.php", "<?php\nclass B {\n  /** PHP. */\n  public function m() {}\n}\n", "m", "PHP."},
      // Languages with readers of their own, or none, get nothing from this one.
      {"m.py", "# Comment.\ndef f(): pass\n", "f", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(doc_of(c.source, c.path, c.name), c.docstring);
  }
}

// Decorations between comment and declaration are stepped over, and the row limit counts from the topmost
// of them: one blank line is allowed, two are not.
TEST(DocComments, DecorationsAndDistance) {
  EXPECT_EQ(doc_of("class A {\n  /** Doc. */\n  @Override\n  public void get() {}\n}\n", "A.java", "get"),
            "Doc.");
  EXPECT_EQ(
      doc_of("class C {\n  /// <summary>Doc.</summary>\n\n  [Obsolete]\n  void M() {}\n}\n", "c.cs", "M"),
      "Doc.");
  EXPECT_EQ(doc_of("class C {\n  /// Doc.\n\n\n  [Obsolete]\n  void M() {}\n}\n", "c.cs", "M"), std::nullopt);
  EXPECT_EQ(doc_of("class C {\n  /// Doc.\n\n  void M() {}\n}\n", "c.cs", "M"), "Doc.");
}

TEST(DocComments, AtMostEightLinesAndSixHundredBytes) {
  std::string nine = "class A {\n";
  for (int i = 1; i <= 9; ++i) nine += "  /// L" + std::to_string(i) + "\n";
  nine += "  void get() {}\n}\n";
  EXPECT_EQ(doc_of(nine, "A.java", "get"), "L1 L2 L3 L4 L5 L6 L7 L8");

  std::string wide = "/// ";
  for (int i = 0; i < 1000; ++i) wide += "é";  // 2,000 bytes
  const std::optional<std::string> cut = doc_of(wide + "\nclass A {}\n", "A.java", "A");
  ASSERT_TRUE(cut);
  EXPECT_EQ(cut->size(), 600u);
  EXPECT_TRUE(text::is_valid_utf8(*cut));
}

TEST(DocComments, XmlDocumentationIsResolved) {
  const auto csharp = [](std::string_view comment) {
    return doc_of(std::string(comment) + "\nclass C {}\n", "c.cs", "C");
  };
  EXPECT_EQ(csharp("/// <summary>Calls <see cref=\"Run(int, string)\"/> first.</summary>"),
            "Calls Run first.");
  EXPECT_EQ(csharp("/// <param name=\"n\">A &lt;b&gt; &amp; &quot;c&quot;</param>"), "n A <b> & \"c\"");
  EXPECT_EQ(csharp("/// Holds a List<int> of <Unknown stuff."), "Holds a List<int> of <Unknown stuff.");
  EXPECT_EQ(csharp("/// <summary>\n/// </summary>"), std::nullopt);
}

TEST(DocComments, LicenceHeadersAreRefused) {
  for (std::string_view header :
       {"/** Copyright 2024 Someone. */", "/** COPYRIGHT (c) Me */", "/** Licensed under the MIT licence. */",
        "/// SPDX-License-Identifier: MIT", "/// Free software.\n/// All Rights Reserved."}) {
    SCOPED_TRACE(header);
    EXPECT_EQ(doc_of(std::string(header) + "\nclass A {}\n", "A.java", "A"), std::nullopt);
    EXPECT_EQ(doc_of(std::string(header) + "\nclass A {}\n", "c.cs", "A"), std::nullopt);
  }
  EXPECT_EQ(doc_of("# Copyright 2024 Someone.\nclass A; end\n", "a.rb", "A"), std::nullopt);
  // The word in a later line is no header.
  EXPECT_EQ(doc_of("/** Prints the copyright notice. */\nclass A {}\n", "A.java", "A"),
            "Prints the copyright notice.");
}

TEST(DocComments, SecretsAreMasked) {
  const std::optional<std::string> doc =
      doc_of("/** Uses password=hunter2secret to log in. */\nclass A {}\n", "A.java", "A");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->find("hunter2secret"), std::string::npos);
  EXPECT_NE(doc->find("log in"), std::string::npos);
}

// The cleaner on its own: each style's markers, and the help keywords of PowerShell.
TEST(DocComments, CleaningByStyle) {
  EXPECT_EQ(clean_doc_comments({"/**\n * A\n *  b \n */"}, DocCommentStyle::Slash), "A b");
  EXPECT_EQ(clean_doc_comments({"## A", "# b"}, DocCommentStyle::Hash), "A b");
  EXPECT_EQ(clean_doc_comments({"# encoding: utf-8", "# -*- mode -*-"}, DocCommentStyle::Hash), std::nullopt);
  EXPECT_EQ(clean_doc_comments({"<#\n.DESCRIPTION\n.EXAMPLE Get-It\n#>"}, DocCommentStyle::PowerShell),
            "Get-It");
  EXPECT_EQ(clean_doc_comments({"--- A\n--- b"}, DocCommentStyle::Lua), "A b");
  EXPECT_EQ(clean_doc_comments({"(** A\n  * b *)"}, DocCommentStyle::OCaml), "A b");
}

}  // namespace
}  // namespace zarn::parser
