#include "socket_server/prompt/classify.hpp"

#include <gtest/gtest.h>

#include "served_repo_fixture.hpp"

namespace zarn::socket_server::testing {
namespace {

using Names = std::vector<std::string>;

class ClassifyTest : public ServedRepoTest {
protected:
  ClassifyTest() {
    add_nodes(db(), {make_node("n1", "parseConfig", "src/loader.ts"),
                     make_node("n2", "load_env", "lib/config.yaml"),
                     make_node("n3", "Widget", "src/userservice.ts")});
  }

  PromptClass classify(std::string_view prompt) const { return classify_prompt(prompt, conn.repos); }
};

Names names_of(const PromptClass& c) {
  const auto* named = std::get_if<prompt_class::Named>(&c);
  return named != nullptr ? named->names : Names{"<not named>"};
}

TEST_F(ClassifyTest, NamesSymbolsThenFileStemsInPromptOrder) {
  struct Case {
    std::string_view prompt;
    Names names;
  };
  const Case cases[] = {
      {"why does parseConfig fail when the file is gone", {"parseConfig"}},
      // Capitalised without '_' is only a plain word: a base name, never a symbol.
      {"the UserService breaks when we log in twice", {"userservice"}},
      {"look at config and src/loader.ts please and then tell me", {"config", "src/loader.ts"}},
      {"then load_env reads it, see src/loader.ts. and parseConfig",
       {"load_env", "parseConfig", "src/loader.ts"}},
      {"the file main.go.  is gone and parseConfig twice parseConfig", {"parseConfig", "parseConfig"}},
  };
  for (const Case& c : cases) EXPECT_EQ(names_of(classify(c.prompt)), c.names) << c.prompt;
}

TEST_F(ClassifyTest, ShortPromptsStopWordsAndEmptyIndexes) {
  EXPECT_TRUE(std::holds_alternative<prompt_class::Skip>(classify("why does parseConfig fail when gone")));
  EXPECT_TRUE(std::holds_alternative<prompt_class::NoMatch>(
      classify("Please Refactor the summary and the other values where there should be")));
  // "configuration" is no base name "config", and words under 5 bytes are never probed.
  EXPECT_TRUE(std::holds_alternative<prompt_class::NoMatch>(
      classify("the widget in configuration is odd and not ok for me")));

  TempRepo empty;
  EXPECT_TRUE(std::holds_alternative<prompt_class::Skip>(
      classify_prompt("why does parseConfig fail when the file is gone", std::vector{empty.served})));
}

TEST_F(ClassifyTest, ExaminesOnlyTheFirstTwelveCandidates) {
  std::string prompt;
  for (int i = 0; i < 12; ++i) prompt += "unknownWord" + std::to_string(i) + " ";
  EXPECT_TRUE(std::holds_alternative<prompt_class::NoMatch>(classify(prompt + "parseConfig")));
  // Stems under 4 bytes still count toward the twelve.
  EXPECT_EQ(names_of(classify("a_b c_d e_f g_h i_j k_l m_n o_p q_r s_t u_v parseConfig")),
            Names{"parseConfig"});
  EXPECT_TRUE(std::holds_alternative<prompt_class::NoMatch>(
      classify("a_b c_d e_f g_h i_j k_l m_n o_p q_r s_t u_v w_x parseConfig")));
}

TEST_F(ClassifyTest, RepositoriesAreProbedInOrderWithBothProbesEach) {
  TempRepo second;
  add_nodes(second.db(), {make_node("m1", "renderPage", "web/page.ts")});
  add_nodes(db(), {make_node("n9", "other", "docs/renderpage.md")});
  std::vector<ServedRepo> repos{repo.served, second.served};
  const PromptClass c = classify_prompt("so renderPage draws the wrong thing on every reload", repos);
  EXPECT_EQ(names_of(c), Names{"renderpage"});
}

}  // namespace
}  // namespace zarn::socket_server::testing
