// Wiring a chat endpoint into a starting daemon: it runs as a fast back end, and when it is down with no
// local model to fall back on, clients are told the endpoint's own failure.

#include "daemon/model.hpp"

#include <gtest/gtest.h>

#include "base/json.hpp"
#include "config/llm_reason.hpp"
#include "llm/worker.hpp"
#include "socket_server/fixture.hpp"
#include "socket_server/tools/tools.hpp"
#include "support/env_override.hpp"
#include "support/loopback_http.hpp"

namespace zarn::daemon {
namespace {

using zarn::testing::LoopbackHttp;

class ModelWiring : public ::testing::Test {
protected:
  void wire(const std::string& endpoint) {
    home.write(".zarn/config.toml", "[llm]\nenabled = true\nendpoint = \"" + endpoint + "\"\n");
    wire_model(workspace.state);
  }
  Json status() {
    return socket_server::tools::handle_index_status(socket_server::connection_state(workspace.state), Json(),
                                                     std::nullopt);
  }
  void TearDown() override { config::clear_llm_unavailable_reason(); }

  zarn::testing::TempDir home;
  zarn::testing::EnvOverride zarn_home{"ZARN_HOME", home.path().native()};
  socket_server::testing::ServedWorkspace workspace;
};

TEST_F(ModelWiring, AnEndpointIsAFastBackEnd) {
  LoopbackHttp server([](const LoopbackHttp::Request&) {
    return LoopbackHttp::Response{.body = R"({"data":[{"id":"m1"}]})"};
  });
  wire(server.url() + "/v1");
  const auto worker = workspace.state.attached->read().llm;
  ASSERT_TRUE(worker);
  EXPECT_TRUE(worker->accelerated);
  const Json value = status();
  EXPECT_EQ(value["compression"], "llm");
  EXPECT_EQ(value["llm_mode"], "openai-compat:m1");
  EXPECT_EQ(value["llm_inference"], "gpu");
}

TEST_F(ModelWiring, AnEndpointDownWithoutALocalModelIsTheReason) {
  wire("http://127.0.0.1:1/v1");
  EXPECT_FALSE(workspace.state.attached->read().llm);
  const std::string reason = status()["llm_inactive_reason"].get<std::string>();
  EXPECT_TRUE(reason.starts_with("endpoint http://127.0.0.1:1/v1 unreachable (endpoint unreachable: "))
      << reason;
}

}  // namespace
}  // namespace zarn::daemon
