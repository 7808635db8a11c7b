#include <gtest/gtest.h>

#include "llm/preprocess/output.hpp"
#include "llm/preprocess/refs.hpp"
#include "preprocess_fixture.hpp"

namespace zarn::prose_compress::llm::preprocess {
namespace {

using testing::PreprocessIndex;
using testing::symbol;
using zarn::testing::LogCapture;

TEST(ExtractRefs, FilesThenNamesThenLines) {
  struct Case {
    std::string_view text;
    std::vector<CodeRef> refs;
  };
  const std::vector<Case> cases = {
      {"see src/main.rs::run L12", {FileRef{"src/main.rs"}, FqnRef{"rs::run"}, LineRef{12}}},
      // The longer of two extensions that share a start wins.
      {"ctx: src/App.tsx::render L3", {FileRef{"src/App.tsx"}, FqnRef{"tsx::render"}, LineRef{3}}},
      {"index.jsx and Main.hs", {FileRef{"index.jsx"}, FileRef{"Main.hs"}}},
      {"main.rsync", {FileRef{"main.rs"}}},
      {"db::pool::Pool at L4294967296 and L7", {FqnRef{"db::pool::Pool"}, LineRef{7}}},
      {"only prose here, L\u0663 is not a line", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(extract_refs(c.text), c.refs) << c.text;
}

TEST(ExtractRefs, TextsAreSortedWithoutRepeats) {
  EXPECT_EQ(extract_ref_texts("b.rs then a.rs, b.rs again and x::y L3"),
            (std::vector<std::string>{"a.rs", "b.rs", "x::y"}));
  EXPECT_EQ(remove_chat_tags("ctx:<end_of_turn> a</s><|im_end|><Keep>"), "ctx: a<Keep>");
}

class RefCheck : public PreprocessIndex {
protected:
  void SetUp() override {
    add({symbol("1", "acquire", "src/db/pool.rs", 40), symbol("2", "FooWidget.java", "lib/widgets.rs", 3)});
  }
};

TEST_F(RefCheck, FileByPathOrByNodeNameAndFqnExactly) {
  const auto ctx = context();
  EXPECT_TRUE(ref_is_valid(ctx, FileRef{"src/db/pool.rs"}));
  // Not a known path, but a node's name contains the file name.
  EXPECT_TRUE(ref_is_valid(ctx, FileRef{"other/FooWidget.java"}));
  EXPECT_FALSE(ref_is_valid(ctx, FileRef{"src/Foo.java"}));
  EXPECT_TRUE(ref_is_valid(ctx, FqnRef{"src/db/pool.rs::acquire"}));
  EXPECT_FALSE(ref_is_valid(ctx, FqnRef{"pool::acquire"}));
  EXPECT_TRUE(ref_is_valid(ctx, LineRef{99}));
}

TEST_F(RefCheck, FilterKeepsLinesWithAConfirmedRefAndTheLastHint) {
  LogCapture logs;
  const std::string filtered = hallucination_filter(context(),
                                                    "ctx: made/up.rs; src/db/pool.rs::acquire L40\n"
                                                    "hint: a\n"
                                                    "only prose L42\n"
                                                    "ghost/Foo.java\n"
                                                    "\n"
                                                    "  HINT: b\n"
                                                    "test: ; src/db/pool.rs L1;;;\n");
  EXPECT_EQ(filtered, "ctx: made/up.rs; src/db/pool.rs::acquire L40\nsrc/db/pool.rs L1;;\n  HINT: b");
  const auto debug = logs.messages(log::Level::debug);
  EXPECT_EQ(debug,
            (std::vector<std::string>{"hallucination filter dropped prose-only line: only prose L42",
                                      "hallucination filter dropped line (no valid refs): ghost/Foo.java"}));
  // The final pick is case-sensitive: "HINT:" is no hint.
  const auto result = select_output(filtered);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->ctx, "ctx: made/up.rs; src/db/pool.rs::acquire L40");
  EXPECT_EQ(result->hint, "");
}

TEST_F(RefCheck, AHintAloneIsDroppedWithEverythingElse) {
  LogCapture logs;
  EXPECT_EQ(hallucination_filter(context(), "hint: a\nghost/Foo.java"), "");
  EXPECT_FALSE(select_output(""));
  EXPECT_EQ(logs.messages(log::Level::info),
            (std::vector<std::string>{"hallucination filter output (0 bytes): ",
                                      "hallucination filter dropped everything"}));
}

TEST(SelectOutput, PicksTheCtxAndHintLines) {
  struct Case {
    std::string_view filtered;
    std::optional<std::string> ctx;
    std::string hint;
  };
  const std::vector<Case> cases = {
      {"ctx: src/db/pool.rs::acquire L40\nhint: start here", "ctx: src/db/pool.rs::acquire L40",
       "hint: start here"},
      {"x hint: first\n  see ctx: a/b.rs::f L1\nhint: second", "ctx: a/b.rs::f L1", "hint: first"},
      {"ctx:<end_of_turn> src/lib.rs::init L1", "ctx: src/lib.rs::init L1", ""},
      {"ctx:ctx: src/main.rs", "ctx:ctx: src/main.rs", ""},
      {"ctx: ctx: src/main.rs", "ctx: ctx: src/main.rs", ""},
      {"ctx: see module::item please", "ctx: see module::item please", ""},
      {"ctx: a.rs", std::nullopt, ""},                  // body under 10 bytes
      {"ctx: nothing to name here", std::nullopt, ""},  // no file or qualified name
      {"src/a.rs::f L1\nhint: h", std::nullopt, ""},    // no ctx line
  };
  for (const Case& c : cases) {
    const auto result = select_output(c.filtered);
    ASSERT_EQ(result.has_value(), c.ctx.has_value()) << c.filtered;
    if (!result) continue;
    EXPECT_EQ(result->ctx, *c.ctx);
    EXPECT_EQ(result->hint, c.hint);
  }
}

TEST(SelectOutput, LogsWhyACtxIsDropped) {
  LogCapture logs;
  EXPECT_FALSE(select_output("ctx: a.rs"));
  EXPECT_FALSE(select_output("ctx: nothing to name here"));
  EXPECT_EQ(logs.messages(log::Level::info),
            (std::vector<std::string>{"final ctx too short (4 chars), dropping",
                                      "final ctx has no File/Fqn ref, dropping"}));
}

}  // namespace
}  // namespace zarn::prose_compress::llm::preprocess
