#include "mcp/pipeline/sections.hpp"

#include <gtest/gtest.h>

#include "mcp/pipeline/sections_fences.hpp"

namespace zarn::mcp::pipeline {
namespace {

// Code whose lines look like headings: the helpers must read them as code.
constexpr std::string_view kHeadingLikeCode =
    "## Pivots (Full Content)\n"
    "### src/a.py::f\n"
    "```python\n"
    "def f():\n"
    "### not an item\n"
    "## Memory\n"
    "    return 1\n"
    "```\n"
    "\n"
    "## Memory\n"
    "- a note\n"
    "\n";

TEST(Sections, HasSectionWantsAWholeHeadingLineOutsideCode) {
  struct Case {
    std::string_view text;
    bool found;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"## Memory\n- x\n", true},
           {"intro\n## Memory\n", true},
           {"## Memory", false},                      // no line feed
           {"## Session Memory\n", false},            // another section
           {"### Memory\n", false},                   // an item head
           {"```\n## Memory\n```\n", false},          // shown code
           {"~~~md\n## Memory\n~~~\ntext\n", false},  // tilde fences too
           {"text ## Memory\n", false},               // not at a line start
       }) {
    EXPECT_EQ(has_section(c.text, "Memory"), c.found) << c.text;
  }
}

TEST(Sections, RemoveSectionRunsToTheNextHeadingOutsideCode) {
  EXPECT_EQ(remove_section("# T\n## A\nx\n### i\ny\n## B\nz\n", "A"), "# T\n## B\nz\n");
  EXPECT_EQ(remove_section("# T\n## A\nx\n## B\nz\n", "B"), "# T\n## A\nx\n");
  const std::string text = "## A\nx\n## B\n";
  EXPECT_EQ(remove_section(text, "C"), text);
  // The pivot's code holds "## Memory", which neither ends the pivot section nor is the memory section.
  EXPECT_EQ(remove_section(kHeadingLikeCode, "Pivots (Full Content)"), "## Memory\n- a note\n\n");
  EXPECT_EQ(remove_section(kHeadingLikeCode, "Memory"),
            kHeadingLikeCode.substr(0, kHeadingLikeCode.rfind("## Memory")));
}

TEST(Sections, InsertsBeforeTheFirstNoticeOrAppends) {
  EXPECT_EQ(insert_before_truncation_notice("## A\n", "## B\n"), "## A\n## B\n");
  EXPECT_EQ(insert_before_truncation_notice("## A\n## ⚠ TRUNCATED 1\n## ⚠ TRUNCATED 2\n", "## B\n"),
            "## A\n## B\n## ⚠ TRUNCATED 1\n## ⚠ TRUNCATED 2\n");
  EXPECT_EQ(insert_before_truncation_notice("```\n## ⚠ TRUNCATED\n```\n", "x\n"),
            "```\n## ⚠ TRUNCATED\n```\nx\n");
}

TEST(Sections, MinimizePivotsKeepsHeadsAndClosesTheFencesItCuts) {
  const std::string text =
      "# Task\n"
      "## Pivots (Full Content)\n"
      "intro\n"
      "### a.ts::f score 0.9\n"
      "```typescript\n"
      "function f() {\n"
      "  return 1;\n"
      "}\n"
      "```\n"
      "\n"
      "### b.ts::g\n"
      "## Impact\n"
      "- x\n";
  EXPECT_EQ(minimize_pivots(text),
            "# Task\n"
            "## Pivots (Full Content)\n"
            "intro\n"
            "### a.ts::f score 0.9\n"
            "```typescript\n"
            "function f() {\n"
            "// [+4 lines hidden — call get_skeleton(\"a.ts::f\") for full skeleton]\n"
            "```\n"
            "\n"
            "### b.ts::g\n"
            "\n"
            "// [+0 lines hidden — call get_skeleton(\"b.ts::g\") for full skeleton]\n"
            "\n"
            "## Impact\n"
            "- x\n");
}

TEST(Sections, MinimizePivotsReadsHeadingsInCodeAsCode) {
  const std::string out = minimize_pivots(kHeadingLikeCode);
  EXPECT_EQ(out,
            "## Pivots (Full Content)\n"
            "### src/a.py::f\n"
            "```python\n"
            "def f():\n"
            "// [+5 lines hidden — call get_skeleton(\"src/a.py::f\") for full skeleton]\n"
            "```\n"
            "\n"
            "## Memory\n"
            "- a note\n"
            "\n");
  EXPECT_TRUE(has_section(out, "Memory"));
}

TEST(Sections, MinimizePivotsFindsEachModesHeading) {
  for (std::string_view heading : {"## Pivots\n", "## Pivots (Skeletons)\n", "## Pivots (Skeletons, 3)\n"}) {
    const std::string text = std::string(heading) + "### x::y\nsig\nline\nmore\n";
    EXPECT_EQ(
        minimize_pivots(text),
        std::string(heading) +
            "### x::y\nsig\nline\n// [+1 lines hidden — call get_skeleton(\"x::y\") for full skeleton]\n\n");
  }
  for (std::string_view text : {"## Other\n### x\na\nb\nc\n", "## Pivots\nno items\n"}) {
    EXPECT_EQ(minimize_pivots(text), text);
  }
}

memory::MemoryHit hit(std::string content, bool stale = false) {
  return {.content = std::move(content), .stale = stale};
}

std::string memory_section(const std::vector<memory::MemoryHit>& hits, const MemorySectionShape& shape) {
  std::string out = "prefix\n";
  render_memory_section(out, hits, shape);
  return out;
}

TEST(Sections, MemorySectionCutsLongContentAndCountsTheRest) {
  EXPECT_EQ(memory_section({}, kPipelineMemory), "prefix\n");
  EXPECT_EQ(memory_section({hit("fixed the \"login\" bug"), hit("old", true)}, kSessionMemory),
            "prefix\n## Session Memory\n- fixed the \"login\" bug\n- old [STALE]\n\n");

  const std::string whole(280, 'a');
  EXPECT_EQ(memory_section({hit(whole)}, kPipelineMemory), "prefix\n## Memory\n- " + whole + "\n\n");

  // 281 bytes: the first 200, a note that names the first six words, quotes made single.
  const std::string long_text = "say \"hi\" to the new cache " + std::string(255, 'b');
  ASSERT_EQ(long_text.size(), 281u);
  const std::string note =
      "… [truncated — full text via run_pipeline({steps:[{tool:\"memory_search\",params:{query:\"say 'hi' to "
      "the new cache\"}}]})]";
  EXPECT_EQ(memory_section({hit(long_text, true)}, kPipelineMemory),
            "prefix\n## Memory\n- " + long_text.substr(0, 200) + note + " [STALE]\n\n");

  // The compact limit is lower than the cut: a 150-byte content shows whole, then the note.
  const std::string mid(150, 'c');
  EXPECT_EQ(memory_section({hit(mid)}, kCompactMemory),
            "prefix\n## Memory\n- " + mid +
                "… [truncated — full text via run_pipeline({steps:[{tool:\"memory_search\",params:{query:\"" +
                mid + "\"}}]})]\n\n");

  // The cut falls on a character boundary.
  const std::string wide = std::string(199, 'd') + "é" + std::string(100, 'e');
  EXPECT_EQ(memory_section({hit(wide)}, kPipelineMemory).substr(19, 202), std::string(199, 'd') + "…");

  std::vector<memory::MemoryHit> nine(9, hit("m"));
  EXPECT_EQ(memory_section(nine, kPipelineMemory),
            "prefix\n## Memory\n- m\n- m\n- m\n- m\n- m\n- m\n- m\n- m\n"
            "- … +1 more memories (call search_memory with the same task to retrieve)\n\n");
}

TEST(Sections, ProseLevelLeavesCodeAndNamedTermsAlone) {
  const std::string prose = "## Notes\nIn order to run the tests, basically call run.\n";
  const std::string code = "```\nIn order to run the tests, basically call run.\n```\n";

  uint64_t tokens = 100;
  EXPECT_EQ(apply_prose_level(prose + code, " OFF ", {}, tokens), prose + code);
  EXPECT_EQ(tokens, 100u);

  for (std::optional<std::string_view> level : {std::optional<std::string_view>(), {"7"}, {"minimal"}}) {
    tokens = 100;
    const std::string out = apply_prose_level(prose + code, level, {}, tokens);
    EXPECT_EQ(out, "## Notes\nto run the tests, call run.\n" + code);
    EXPECT_EQ(tokens, 100 - (prose.size() + code.size() - out.size()) / 4);
  }

  tokens = 1;
  const std::string terse = apply_prose_level(prose, "full", {}, tokens);
  EXPECT_TRUE(terse.starts_with("> caveman mode: terse."));
  EXPECT_EQ(tokens, 0u);  // never below zero

  // A fence left open is closed, so its code stays code.
  tokens = 0;
  EXPECT_EQ(apply_prose_level("```\nIn order to go, basically\n", "1", {}, tokens),
            "```\nIn order to go, basically\n```\n");

  // A kept name survives, as does its last part; an empty name keeps nothing.
  tokens = 0;
  EXPECT_EQ(apply_prose_level("basically and really\n", "lite", {"mod::basically", ""}, tokens),
            "basically and\n");
}

TEST(Sections, LineAndNameHelpers) {
  EXPECT_EQ(first_line_preview("  héllo world  \r\nsecond"), "héllo world");
  EXPECT_EQ(first_line_preview(std::string(70, 'x')), std::string(60, 'x'));
  std::string wide;
  for (int i = 0; i < 61; ++i) wide += "é";
  EXPECT_EQ(first_line_preview(wide), wide.substr(0, 120));  // characters, not bytes
  EXPECT_EQ(first_line_preview(""), "");

  for (const auto& [name, last] : std::initializer_list<std::pair<std::string_view, std::string_view>>{
           {"src/a.rs::Foo::bar", "bar"}, {"src/util/io.ts", "io.ts"}, {"README", "README"}, {"a::", ""}}) {
    EXPECT_EQ(short_name(name), last) << name;
  }
}

TEST(Sections, FenceHelpers) {
  EXPECT_EQ(code_fence("plain"), "```");
  EXPECT_EQ(code_fence("a ``` b ```` c"), "`````");

  struct Case {
    std::string text, closed;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"x\n```ts\ncode", "x\n```ts\ncode\n```\n"},
           {"````\na\n```\n", "````\na\n```\n````\n"},  // a shorter fence cannot close
           {"~~~\na\n", "~~~\na\n~~~\n"},
           {"```\na\n```\nb\n", "```\na\n```\nb\n"},  // closed already
           {"", ""},
       }) {
    std::string text = c.text;
    close_open_fence(text);
    EXPECT_EQ(text, c.closed) << c.text;
  }
}

}  // namespace
}  // namespace zarn::mcp::pipeline
