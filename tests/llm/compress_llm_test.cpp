// `zarn-core compress --llm` through the real program: the model is asked, from a chat endpoint or from a
// local model, and every failure of the model, or an answer that loses content, leaves the rules' result.

#include <gtest/gtest.h>

#include "llm/scripted_model.hpp"
#include "support/loopback_http.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackHttp;

// The rules move the full stop onto the URL, which the validator refuses; the model's answer passes.
constexpr std::string_view kText = "See https://example.com/a please.\n";
constexpr std::string_view kAnswer = "See https://example.com/a";

class CompressLlm : public ::testing::Test {
protected:
  testing::ZarnResult compress(const std::string& settings, std::string_view text = kText) {
    dir.write("home/.zarn/config.toml", "[llm]\nenabled = true\n" + settings);
    dir.write("notes.md", text);
    return testing::zarn_run({.args = {"compress", "--llm", "notes.md"},
                              .env = {{"ZARN_HOME", (dir.path() / "home").string()}},
                              .cwd = dir.path()});
  }
  testing::TempDir dir;
};

LoopbackHttp::Handler chat_answering(LoopbackHttp::Response chat) {
  return [chat](const LoopbackHttp::Request& request) {
    if (request.target == "/v1/models") return LoopbackHttp::Response{.body = R"({"data":[{"id":"m1"}]})"};
    return chat;
  };
}

TEST_F(CompressLlm, AnEndpointAnswersWhenTheRulesFail) {
  LoopbackHttp server(chat_answering(
      {.body = R"({"choices":[{"message":{"content":"```\nSee https://example.com/a\n```"}}]})"}));
  const auto r = compress("endpoint = \"" + server.url() + "/v1/\"\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  Engine: endpoint " + server.url() + "/v1/ (m1)\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("  ✓ Compressed: 34 → 25 bytes (-26.5%)"), std::string::npos) << r.out;
  EXPECT_EQ(dir.read("notes.md"), kAnswer);
  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_NE(requests[1].body.find(R"("content":"TEXT:\nSee https://example.com/a.\n\nCOMPRESSED:")"),
            std::string::npos)
      << requests[1].body;
  EXPECT_NE(requests[1].body.find(R"("max_tokens":1024)"), std::string::npos);
}

TEST_F(CompressLlm, TheModelIsAskedWhenTheRulesPassAndALossyAnswerIsRefused) {
  constexpr std::string_view kNotes =
      "# Notes\n\nThe parser really keeps the whole comment of a node and its line.\n";
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"(# Notes\n\nparser keeps whole comment node line\n)",
       "# Notes\n\nparser keeps whole comment node line\n"},
      {R"(# Notes\n\nshort version)", "# Notes\n\nparser keeps whole comment node line.\n"},
  };
  for (const auto& [answer, written] : cases) {
    LoopbackHttp server(chat_answering(
        {.body = R"({"choices":[{"message":{"content":")" + std::string(answer) + R"("}}]})"}));
    std::filesystem::remove(dir.path() / "notes.original.md");
    const auto r = compress("endpoint = \"" + server.url() + "/v1\"\n", kNotes);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(server.requests().size(), 2U);
    EXPECT_EQ(dir.read("notes.md"), written) << r.out;
  }
}

TEST_F(CompressLlm, AnEndpointThatHangsOrAnswersJunkLeavesTheRulesResult) {
  const LoopbackHttp::Response answers[] = {
      {.body = "{}", .delay = 3s},
      {.content_type = "text/html", .body = "<html>busy</html>"},
  };
  for (const auto& answer : answers) {
    LoopbackHttp server(chat_answering(answer));
    const auto r = compress("timeout_ms = 500\nendpoint = \"" + server.url() + "/v1\"\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("  ❌ Validation failed:"), std::string::npos) << r.out;
    EXPECT_EQ(dir.read("notes.md"), kText);
  }
}

TEST_F(CompressLlm, WithoutAReachableEngineTheRulesRun) {
  const auto r = compress("endpoint = \"http://127.0.0.1:1/v1\"\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  ⚠ endpoint unreachable (endpoint unreachable: "), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("— trying the local model.\n  ⚠ No reachable LLM engine — falling back to rule-based "
                       "compression.\n"),
            std::string::npos)
      << r.out;
}

TEST_F(CompressLlm, TheLocalModelAnswersWhenTheRulesFail) {
  testing::write_scripted_model(dir.path() / "scripted.gguf", {"See", " https://example.com/a"});
  const auto r =
      compress("prefer_gpu = false\nmodel_path = \"" + (dir.path() / "scripted.gguf").string() + "\"\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("  ✓ Compressed: 34 → 25 bytes (-26.5%)"), std::string::npos) << r.out << r.err;
  EXPECT_EQ(dir.read("notes.md"), kAnswer);
}

}  // namespace
}  // namespace zarn
