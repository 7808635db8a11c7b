// The request side of the local back end, against a request channel that the test serves itself.

#include <gtest/gtest.h>

#include "base/error.hpp"
#include "llm/backend/inference_thread.hpp"
#include "llm/backend/local_backend.hpp"

namespace zarn::prose_compress::llm::backend {
namespace {

using namespace std::chrono_literals;

std::string failure_of(LocalBackend& backend, std::chrono::nanoseconds timeout) {
  try {
    backend.generate("prompt", {{}, timeout, 8, 0.1F, 0.9F});
    return "<answered>";
  } catch (const Error& e) {
    return e.message();
  }
}

struct Served {
  std::shared_ptr<RequestChannel> requests = std::make_shared<RequestChannel>(kRequestCapacity);
  LocalBackend backend{requests, "model", std::thread(), false};
};

TEST(LocalRequests, RequestsCarryTheOptionsAndRepliesComeBack) {
  Served served;
  std::thread thread([&] {
    std::optional<InferenceRequest> request = served.requests->pop();
    auto& generate = std::get<GenerateRequest>(*request);
    EXPECT_EQ(generate.prompt, "prompt");
    EXPECT_EQ(generate.max_tokens, 8U);
    EXPECT_FLOAT_EQ(generate.temperature, 0.1F);
    generate.reply.set_value("answer");
    request = served.requests->pop();
    std::get<GenerateRequest>(*request).reply.set_exception(std::make_exception_ptr(Error("decode: boom")));
    request = served.requests->pop();  // dropped without a reply
  });
  EXPECT_EQ(served.backend.generate("prompt", {{}, 5s, 8, 0.1F, 0.9F}), "answer");
  EXPECT_EQ(failure_of(served.backend, 5s), "decode: boom");
  EXPECT_EQ(failure_of(served.backend, 5s), "LLM inference thread dropped the reply channel");
  thread.join();
}

TEST(LocalRequests, AFullOrClosedChannelFailsAtOnceAndASlowReplyTimesOut) {
  Served served;
  for (size_t i = 0; i < kRequestCapacity; ++i) {
    GenerateRequest waiting;
    ASSERT_TRUE(served.requests->try_push(InferenceRequest(std::move(waiting))));
  }
  EXPECT_EQ(failure_of(served.backend, 1h), "LLM worker queue full — falling back to deterministic path");
  served.requests->try_pop();
  EXPECT_EQ(failure_of(served.backend, 250ms), "LLM generation timed out after 250ms");
  served.requests->close();
  EXPECT_EQ(failure_of(served.backend, 1h), "LLM inference thread has shut down");
}

TEST(LocalRequests, AHealthCheckNeedsMoreThanWhiteSpace) {
  Served served;
  std::thread thread([&] {
    for (const char* answer : {" \n\t", " ok "}) {
      std::optional<InferenceRequest> request = served.requests->pop();
      auto& generate = std::get<GenerateRequest>(*request);
      EXPECT_EQ(generate.prompt, "Hello");
      EXPECT_EQ(generate.max_tokens, 8U);
      generate.reply.set_value(answer);
    }
  });
  try {
    served.backend.health_check();
    ADD_FAILURE() << "white space is no answer";
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "empty response from model");
  }
  EXPECT_NO_THROW(served.backend.health_check());
  thread.join();
}

TEST(LocalRequests, TimeLimitsAreShownInTheirLargestWholeUnit) {
  const std::pair<std::chrono::nanoseconds, std::string_view> cases[] = {
      {10s, "10s"}, {1500ms, "1.5s"}, {250ms, "250ms"}, {1234us, "1.234ms"},
      {3us, "3µs"}, {7ns, "7ns"},     {0ns, "0ns"},     {1000000001ns, "1.000000001s"}};
  for (const auto& [limit, shown] : cases) EXPECT_EQ(format_time_limit(limit), shown);
}

TEST(LocalRequests, FlashAttentionSettings) {
  const std::pair<std::string_view, int32_t> cases[] = {{" Off ", 0}, {"false", 0}, {"Enabled", 1}, {"1", 1},
                                                        {"auto", -1}, {"yes", -1},  {"", -1}};
  for (const auto& [setting, value] : cases) EXPECT_EQ(flash_attention_value(setting), value) << setting;
}

}  // namespace
}  // namespace zarn::prose_compress::llm::backend
