#include "llm/retry.hpp"

#include <gtest/gtest.h>

#include "llm/scripted_backend.hpp"
#include "prose_compress/rules.hpp"
#include "support/log_capture.hpp"

namespace zarn::prose_compress::llm::retry {
namespace {

using testing::ScriptedBackend;

// The rules drop the stop word but break the URL's sentence apart in a way the validator refuses.
constexpr std::string_view kRulesFail = "See https://example.com/a please.\n";

const GenerateOptions kOptions{.stop = {}, .timeout = std::chrono::seconds(5), .max_tokens = 1024};

std::string rules_result(std::string_view text) {
  const std::string lite =
      rules::compress(text, {.preserve = {}, .protect_keyword_lines = false, .level = ProseLevel::Lite});
  return rules::compress(lite, {.preserve = {}, .protect_keyword_lines = false, .level = ProseLevel::Full});
}

TEST(CompressWithRetries, AcceptableRuleResultsNeverReachTheModel) {
  auto backend = ScriptedBackend::answering("model");
  EXPECT_EQ(compress_with_retries(*backend, "", {}, kOptions), "");
  const std::string prose = "This is really just a very simple sentence about the parser.\n";
  EXPECT_EQ(compress_with_retries(*backend, prose, {}, kOptions), rules_result(prose));
  EXPECT_TRUE(backend->calls().empty());
}

TEST(CompressWithRetries, AValidModelAnswerIsUsedWithoutItsFence) {
  auto backend = ScriptedBackend::answering("```text\nSee https://example.com/a\n```");
  EXPECT_EQ(compress_with_retries(*backend, kRulesFail, {}, kOptions), "See https://example.com/a");
  ASSERT_EQ(backend->calls().size(), 1U);
  const auto call = backend->calls().front();
  const std::string lite = rules::compress(
      kRulesFail, {.preserve = {}, .protect_keyword_lines = false, .level = ProseLevel::Lite});
  EXPECT_EQ(call.prompt, "TEXT:\n" + lite + "\nCOMPRESSED:");
  EXPECT_EQ(call.options.max_tokens, 1024U);
}

TEST(CompressWithRetries, FailuresFallBackToTheRuleResult) {
  struct Case {
    std::shared_ptr<ScriptedBackend> backend;
    std::string_view warning;
  };
  const Case cases[] = {
      {ScriptedBackend::failing("endpoint unreachable: refused"),
       "LLM initial call failed, falling back to rule: endpoint unreachable: refused"},
      {ScriptedBackend::answering("See the page"), "LLM compression exhausted retries; using rule fallback"},
      {ScriptedBackend::answering("```\n  \n```"), "LLM compression exhausted retries; using rule fallback"},
  };
  for (const Case& c : cases) {
    testing::LogCapture log;
    EXPECT_EQ(compress_with_retries(*c.backend, kRulesFail, {}, kOptions), rules_result(kRulesFail));
    EXPECT_EQ(log.messages(log::Level::warn), std::vector<std::string>{std::string(c.warning)});
  }
}

TEST(CompressWithRetries, AnAnswerThatLosesContentIsRefused) {
  const std::string text = "See https://example.com/a please.\nparse_config must stay.\n";
  struct Case {
    std::string_view answer;
    std::vector<std::string> symbols;
    bool kept;
  };
  const Case cases[] = {
      {"See https://example.com/a\nparse_config must stay.", {}, true},
      {"See https://example.com/a\nmust stay.", {}, false},  // a content word went
      {"See https://example.com/a\nparse config must stay.", {"parse_config"}, false},
  };
  for (const Case& c : cases) {
    auto backend = ScriptedBackend::answering(std::string(c.answer));
    EXPECT_EQ(compress_with_retries(*backend, text, c.symbols, kOptions) == c.answer, c.kept) << c.answer;
  }
}

TEST(CompressWithRetries, AskedForTheModelItIsAskedAndMustBeatTheRules) {
  const std::string text = "# Notes\n\nThe parser really keeps the whole comment of a node and its line.\n";
  const std::string rules = rules_result(text);
  struct Case {
    std::string answer;
    std::string expected;
  };
  const Case cases[] = {
      {"# Notes\n\nparser keeps whole comment node line\n",
       "# Notes\n\nparser keeps whole comment node line\n"},
      {"# Notes\n\nshort version", rules},  // most of the observation lost
      {text, rules},                        // sound, but the rules do better
  };
  for (const Case& c : cases) {
    auto backend = ScriptedBackend::answering(c.answer);
    EXPECT_EQ(compress_with_retries(*backend, text, {}, kOptions, AskModel::Always), c.expected) << c.answer;
    EXPECT_EQ(backend->calls().size(), 1U);
  }
}

}  // namespace
}  // namespace zarn::prose_compress::llm::retry
