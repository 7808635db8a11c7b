#include "llm/http_backend.hpp"

#include <gtest/gtest.h>

#include "base/error.hpp"
#include "llm/worker.hpp"
#include "support/loopback_http.hpp"

namespace zarn::prose_compress::llm::http_backend {
namespace {

using namespace std::chrono_literals;
using testing::LoopbackHttp;

constexpr std::string_view kListing = R"({"data":[{"object":"model"},{"id":"m1"},{"id":"m2"}]})";

// Answers the listing with `listing` and every chat request with `chat`.
LoopbackHttp::Handler endpoint(std::string listing, LoopbackHttp::Response chat) {
  return [listing, chat](const LoopbackHttp::Request& request) {
    if (request.target == "/v1/models") return LoopbackHttp::Response{.body = listing};
    return chat;
  };
}

std::string error_of(const std::function<void()>& body) {
  try {
    body();
  } catch (const Error& e) {
    return e.message();
  }
  return "";
}

const GenerateOptions kWorkerOptions{
    .stop = {"\n\n", "<end_of_turn>"}, .timeout = 5s, .max_tokens = 8, .temperature = 0.1F, .top_p = 0.9F};

TEST(HttpBackend, ConnectsAndSendsTheChatBody) {
  LoopbackHttp server(
      endpoint(std::string(kListing), {.body = R"({"choices":[{"message":{"content":" debug\n"}}]})"}));
  auto backend = connect("  " + server.url() + "/v1// ", "", "  key ");
  EXPECT_EQ(backend->name(), "openai-compat:m1");
  EXPECT_EQ(backend->generate("T4: fix it\nA:", kWorkerOptions), " debug\n");

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2U);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/v1/models");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer key");
  EXPECT_EQ(requests[1].method, "POST");
  EXPECT_EQ(requests[1].target, "/v1/chat/completions");
  EXPECT_EQ(requests[1].header("Content-Type"), "application/json");
  EXPECT_EQ(requests[1].body,
            R"({"max_tokens":8,"messages":[{"content":"T4: fix it\nA:","role":"user"}],"model":"m1",)"
            R"("stop":["\n\n","<end_of_turn>"],"stream":false,"temperature":0.10000000149011612,)"
            R"("top_p":0.8999999761581421})");
}

TEST(HttpBackend, AConfiguredModelNeedsNoListing) {
  LoopbackHttp server(
      endpoint(R"({"data":[]})", {.body = R"({"choices":[{"message":{"content":null},"text":"t"}]})"}));
  auto backend = connect(server.url() + "/v1", " mine ", "   ");
  EXPECT_EQ(backend->name(), "openai-compat:mine");
  const GenerateOptions no_stop{.stop = {}, .timeout = 5s, .max_tokens = 1024};
  EXPECT_EQ(backend->generate("p", no_stop), "t");  // a null content falls back to the text
  const auto requests = server.requests();
  EXPECT_FALSE(requests[0].header("Authorization"));
  EXPECT_EQ(requests[1].body.find("\"stop\""), std::string::npos);
  EXPECT_NE(requests[1].body.find(R"("model":"mine")"), std::string::npos);
  backend->health_check();
}

TEST(HttpBackend, ConnectFailures) {
  LoopbackHttp no_data(endpoint(R"({"object":"list"})", {}));
  LoopbackHttp missing(
      [](const LoopbackHttp::Request&) { return LoopbackHttp::Response{.status = 404, .reason = "Nope"}; });
  LoopbackHttp junk(endpoint("<html>", {}));
  struct Case {
    std::string endpoint;
    std::string api_key;
    std::string error;
  };
  const Case cases[] = {
      {" /// ", "", "endpoint URL is empty"},
      {no_data.url() + "/v1", "", "endpoint advertises no models and endpoint_model is unset"},
      {missing.url() + "/v1", "", "endpoint /models returned 404 Not Found"},
      {junk.url() + "/v1", "", "endpoint /models returned non-JSON: "},
      {no_data.url() + "/v1", "k\r\nX-Other: 1", "endpoint_api_key holds a line break"},
      {"ftp://127.0.0.1:1/v1", "", "endpoint unreachable: "},
      {"http://127.0.0.1:1/v1", "", "endpoint unreachable: "},
  };
  for (const Case& c : cases) {
    const std::string error = error_of([&] { connect(c.endpoint, "", c.api_key); });
    EXPECT_TRUE(error.starts_with(c.error)) << c.endpoint << ": " << error;
  }
}

TEST(HttpBackend, GenerationFailures) {
  const std::string long_body = "<html>" + std::string(400, 'x') + "</html>";
  struct Case {
    LoopbackHttp::Response chat;
    std::string error;
  };
  const Case cases[] = {
      {{.status = 500, .reason = "Oops", .content_type = "text/html", .body = long_body},
       "endpoint returned 500 Internal Server Error: " + long_body.substr(0, 300)},
      {{.body = "not json"}, "endpoint returned non-JSON: "},
      {{.body = R"({"choices":[]})"}, "endpoint response has no choices[0].message.content"},
      {{.body = "{}", .delay = 2s}, "endpoint unreachable: "},
  };
  for (const Case& c : cases) {
    LoopbackHttp server(endpoint(std::string(kListing), c.chat));
    auto backend = connect(server.url() + "/v1", "", "");
    const GenerateOptions options{.stop = {}, .timeout = 300ms, .max_tokens = 8};
    const std::string error = error_of([&] { backend->generate("p", options); });
    EXPECT_TRUE(error.starts_with(c.error)) << error;
  }
}

TEST(HttpBackend, ResponsesAreDecodedByTheirCharset) {
  struct Case {
    std::string content_type;
    std::string body;
    std::string answer;
  };
  const Case cases[] = {
      {"application/json; charset=ISO-8859-1", "{\"choices\":[{\"text\":\"caf\xE9\"}]}", "café"},
      {"application/json; charset=\"bogus\"", "{\"choices\":[{\"text\":\"caf\xC3\xA9\"}]}", "café"},
      {"application/json; charset=iso-8859-1", "\xEF\xBB\xBF{\"choices\":[{\"text\":\"caf\xC3\xA9\"}]}",
       "café"},
      {"application/json", std::string("\xFF\xFE{\0}\0", 6), ""},
  };
  for (const Case& c : cases) {
    LoopbackHttp server(endpoint(std::string(kListing), {.content_type = c.content_type, .body = c.body}));
    auto backend = connect(server.url() + "/v1", "", "");
    if (c.answer.empty()) {
      // UTF-16 by its mark: "{}" parses, and has no answer.
      EXPECT_EQ(error_of([&] { backend->generate("p", kWorkerOptions); }),
                "endpoint response has no choices[0].message.content");
    } else {
      EXPECT_EQ(backend->generate("p", kWorkerOptions), c.answer);
    }
  }
}

TEST(HttpBackend, AWorkerOverAnEndpointThatHangsOrAnswersJunkGivesNoAnswer) {
  const LoopbackHttp::Response answers[] = {
      {.body = R"({"choices":[{"message":{"content":"debug"}}]})", .delay = 3s},
      {.content_type = "text/html", .body = "<html>busy</html>"},
      {.body = R"({"choices":[{"message":{"content":"  \n"}}]})"},
  };
  for (const auto& answer : answers) {
    LoopbackHttp server(endpoint(std::string(kListing), answer));
    const worker::LlmWorker handle =
        worker::spawn_worker({.backend = connect(server.url() + "/v1", "", ""), .timeout = 300ms});
    const auto began = std::chrono::steady_clock::now();
    EXPECT_EQ(worker::ask_t4(handle, "fix the parser", 5s), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - began, 2s);
  }
}

}  // namespace
}  // namespace zarn::prose_compress::llm::http_backend
