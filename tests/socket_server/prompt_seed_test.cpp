#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/json.hpp"
#include "socket_server/prompt/classify.hpp"
#include "socket_server/tool_fixture.hpp"
#include "support/env_override.hpp"

namespace zarn::socket_server::testing {
namespace {

using zarn::testing::EnvOverride;

// A web framework's corner: a request check that rejects, a token generator, a transaction module whose
// names share words with chat ("commit"), and a template context that pushes and pops.
constexpr std::string_view kCsrf = R"py(class CsrfViewMiddleware:
    def _reject(self, request, reason):
        return reject_response(request, reason)

    def _check_referer(self, request):
        referer = request.headers.get("Referer")
        if referer is None:
            return self._reject(request, "bad referer header")

    def process_request(self, request):
        return self._check_referer(request)


def reject_response(request, reason):
    return (403, reason)
)py";
constexpr std::string_view kTokens = R"py(class PasswordResetTokenGenerator:
    def make_token(self, user):
        return self._make_token_with_timestamp(user, 0)

    def check_token(self, user, token):
        return token == self.make_token(user)

    def _make_token_with_timestamp(self, user, timestamp):
        return str(user) + str(timestamp)
)py";
constexpr std::string_view kTransaction = R"py(def commit(using=None):
    get_connection(using).commit()


def set_autocommit(autocommit, using=None):
    get_connection(using).set_autocommit(autocommit)


def savepoint_commit(sid, using=None):
    get_connection(using).savepoint_commit(sid)


def get_connection(using):
    return using
)py";
constexpr std::string_view kContext = R"py(class Context:
    def push(self, values):
        self.dicts.append(values)

    def push_state(self, values):
        return self.push(values)

    def pop(self):
        return self.dicts.pop()
)py";

class PromptSeedTest : public ::testing::Test {
protected:
  PromptSeedTest() {
    dir.write("middleware/csrf.py", kCsrf);
    dir.write("auth/tokens.py", kTokens);
    dir.write("db/transaction.py", kTransaction);
    dir.write("template/context.py", kContext);
    dir.write(".zarn/zarn.toml", "holdback_pct = 0\n");
    state.repos = {{"web", dir.path(), index_folder(dir.path())}};
    state.output_mode = "legacy";
  }

  // The hint for a prompt in a session of its own, so that no decay applies.
  Json hint(std::string_view prompt) const {
    return dispatch_tool(
        state,
        protocol::SocketMessage{.tool = "prompt_hint",
                                .params = {{"prompt", prompt}, {"agent_session_id", std::string(prompt)}}});
  }

  EnvOverride seeding{"ZARN_AMBIENT_SEED", "1"};
  zarn::testing::TempDir dir;
  ConnectionState state;
};

// The file a seed leads with: the first path after the header; empty for no hint or the no-match text.
std::string lead_file(const Json& out) {
  if (!out["hint"].is_string()) return {};
  const std::string text = out["hint"].get<std::string>();
  if (text == kNoMatchHint) return {};
  const size_t header_end = text.find('\n');
  size_t start = text.find_first_not_of("\n- ", header_end);
  return start == std::string::npos ? std::string()
                                    : text.substr(start, text.find_first_of(" \n", start) - start);
}

TEST_F(PromptSeedTest, OnlyPromptsAboutTheCodeAreSeededAndWithTheRightFile) {
  const struct {
    std::string_view prompt;
    std::string_view lead;  // empty: no seed, at most the no-match text
  } cases[] = {
      {"write a haiku about autumn leaves falling on a quiet pond", ""},
      {"what is the capital of france and how many people live there", ""},
      {"thanks, that looks good, commit it now and push it to the branch", ""},
      {"great job today, thank you so much for all the help with this", ""},
      // An ordinary word that is also a file's name (context.py) shows nothing by itself.
      {"thanks for the context, that all makes sense now, see you tomorrow", ""},
      // The name retry's exact matches of the token generator must not displace the middleware.
      {"how does the csrf middleware reject a request with a bad referer header", "middleware/csrf.py"},
  };
  for (const auto& c : cases) {
    const Json out = hint(c.prompt);
    EXPECT_EQ(lead_file(out), c.lead) << c.prompt << "\n" << out.dump(2);
  }
}

}  // namespace
}  // namespace zarn::socket_server::testing
