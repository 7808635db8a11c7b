// `setup-llm` on the real program against a model hub of our own on the loopback interface, with a small
// scripted model that the real model library loads and runs.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/json.hpp"
#include "config/llm_config.hpp"
#include "llm/download.hpp"
#include "llm/fetch_model.hpp"
#include "llm/scripted_model.hpp"
#include "support/env_override.hpp"
#include "support/loopback_http.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"

namespace zarn::main::commands {
namespace {

namespace fs = std::filesystem;
using prose_compress::llm::loader::kBuiltinModel;
using testing::LoopbackHttp;

std::string content_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return std::move(out).str();
}

class SetupLlm : public ::testing::Test {
protected:
  void SetUp() override {
    const fs::path source = dir_.path() / "scripted.gguf";
    testing::write_scripted_model(source, {"ready", " now"});
    model_ = content_of(source);
    digest_ = progress::sha256_hex(source);
  }

  // The hub: the repository's commit and digests, and the model file, cut short the first time.
  LoopbackHttp::Response hub(const LoopbackHttp::Request& request) {
    const std::string info = fmt::format("/api/models/{}", kBuiltinModel.repo);
    const std::string file = fmt::format("/{}/resolve/main/{}", kBuiltinModel.repo, kBuiltinModel.file);
    if (request.target == info) {
      const Json body = {
          {"sha", commit_},
          {"siblings", Json::array({{{"rfilename", kBuiltinModel.file}, {"lfs", {{"sha256", digest_}}}}})}};
      return {.status = 200, .headers = {}, .body = body.dump()};
    }
    if (request.target != file || missing_) return {.status = 404};
    LoopbackHttp::Response reply = LoopbackHttp::file_reply(model_, request, "\"" + commit_ + "\"");
    if (cut_next_) {
      cut_next_ = false;
      reply.cut_after = model_.size() / 3;
    }
    return reply;
  }

  testing::ZarnResult run(const std::vector<std::string>& args) {
    return testing::zarn_run({.args = args,
                              .input = {},
                              .env = {{"ZARN_HOME", home_.string()},
                                      {"XDG_DATA_HOME", (home_ / "data").string()},
                                      {"ZARN_MODEL_HUB_URL", server_.url()}},
                              .cwd = dir_.path(),
                              .timeout = std::chrono::seconds(120)});
  }

  size_t file_requests() const {
    size_t count = 0;
    for (const LoopbackHttp::Request& r : server_.requests())
      count += r.target.find("/resolve/") != std::string::npos;
    return count;
  }

  testing::TempDir dir_;
  fs::path home_ = dir_.path() / "home";
  testing::EnvOverride zarn_home_{"ZARN_HOME", home_.string()};
  testing::EnvOverride data_home_{"XDG_DATA_HOME", (home_ / "data").string()};
  std::string model_;
  std::string digest_;
  std::string commit_ = "1111111122222222";
  bool cut_next_ = true;
  bool missing_ = false;
  LoopbackHttp server_{[this](const LoopbackHttp::Request& r) { return hub(r); }};
};

TEST_F(SetupLlm, InstallResumesACutDownloadPassesTheSmokeTestAndRecordsTheCommit) {
  const testing::ZarnResult first = run({"setup-llm", "--install"});
  ASSERT_EQ(first.status, 0) << first.out << first.err;
  EXPECT_NE(first.out.find("interrupted, retrying"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("  ✓ Smoke test passed (CPU)\n"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("  ✓ Setup complete."), std::string::npos);
  const std::vector<LoopbackHttp::Request> requests = server_.requests();
  ASSERT_EQ(file_requests(), 2U);
  EXPECT_EQ(requests.back().header("range"), fmt::format("bytes={}-", model_.size() / 3));

  config::LlmConfig config = config::load_llm_config();
  EXPECT_TRUE(config.enabled);
  EXPECT_EQ(config.model_sha, commit_);
  EXPECT_EQ(content_of(config.model_path), model_);

  // Same commit: nothing is fetched.
  const testing::ZarnResult again = run({"setup-llm", "--install"});
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.out.find("  ✓ Already up to date. Nothing to download.\n"), std::string::npos) << again.out;
  EXPECT_EQ(file_requests(), 2U);

  // A new commit replaces the file, and only then is the commit recorded.
  commit_ = "3333333344444444";
  const testing::ZarnResult update = run({"setup-llm", "--install"});
  EXPECT_EQ(update.status, 0) << update.out;
  EXPECT_EQ(file_requests(), 3U);
  EXPECT_EQ(config::load_llm_config().model_sha, commit_);
}

TEST_F(SetupLlm, AMissingFileOrAWrongDigestExitsOneAndLeavesTheConfiguration) {
  config::LlmConfig before;
  before.prefer_gpu = false;
  config::save_llm_config(before);
  const fs::path config_file = *config::llm_config_path();
  const std::string saved = content_of(config_file);

  missing_ = true;
  const testing::ZarnResult missing = run({"setup-llm", "--install"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("  ✗ Download failed: downloading zarn-tessal-v1 from " + server_.url()),
            std::string::npos)
      << missing.out;
  EXPECT_EQ(content_of(config_file), saved);

  missing_ = false;
  digest_ = std::string(64, '0');
  const testing::ZarnResult wrong = run({"setup-llm", "--install"});
  EXPECT_EQ(wrong.status, 1);
  EXPECT_NE(wrong.out.find("  ✗ Download failed: downloaded model does not match the hub's digest"),
            std::string::npos)
      << wrong.out;
  EXPECT_EQ(content_of(config_file), saved);
  EXPECT_FALSE(fs::exists(*config::models_dir() / kBuiltinModel.name / kBuiltinModel.file));
}

TEST_F(SetupLlm, ModesFollowTheirPrecedenceAndFailuresExitOne) {
  const testing::ZarnResult enable = run({"setup-llm", "--enable", "--disable"});
  EXPECT_EQ(enable.status, 1);
  EXPECT_EQ(enable.out, "\n  ✗ No local model installed. Run `zarn setup-llm --install` first.\n\n");
  EXPECT_FALSE(fs::exists(*config::llm_config_path()));

  const testing::ZarnResult disable = run({"setup-llm", "--install", "--disable"});
  EXPECT_EQ(disable.status, 0);
  EXPECT_EQ(disable.out, "\n  ✓ LLM compression disabled. Rule-based compressor remains active.\n\n");
  EXPECT_TRUE(server_.requests().empty());

  const testing::ZarnResult status = run({"setup-llm", "--status", "--disable"});
  EXPECT_EQ(status.status, 0);
  EXPECT_NE(status.out.find("  Installed:   no\n  Operational: false\n"), std::string::npos) << status.out;
  EXPECT_NE(status.out.find("    Daemon now:   no daemon answered for "), std::string::npos) << status.out;
}

TEST_F(SetupLlm, TheUpdateCheckRecordsAFirstCommitAndThenComparesIt) {
  const fs::path model = dir_.path() / "model.gguf";
  std::ofstream(model) << "x";
  config::LlmConfig installed;
  installed.model_path = model.string();
  config::save_llm_config(installed);

  EXPECT_EQ(run({"setup-llm", "--check-updates"}).out, "\n  ✓ zarn-tessal-v1 is up to date.\n\n");
  EXPECT_EQ(run({"setup-llm", "--check-updates"}).out,
            "\n  ✓ zarn-tessal-v1 is up to date (commit 11111111).\n\n");
  commit_ = "5555555566666666";
  EXPECT_NE(run({"setup-llm", "--check-updates"}).out.find("(local 11111111 → remote 55555555)"),
            std::string::npos);

  const testing::ZarnResult unset =
      testing::zarn_run({.args = {"setup-llm", "--check-updates"},
                         .input = {},
                         .env = {{"ZARN_HOME", home_.string()}, {"ZARN_MODEL_HUB_URL", ""}},
                         .cwd = dir_.path(),
                         .timeout = std::chrono::seconds(30)});
  EXPECT_EQ(unset.status, 1);
  EXPECT_NE(unset.out.find("  ✗ Could not check for updates: ZARN_MODEL_HUB_URL is not set"),
            std::string::npos)
      << unset.out;
}

}  // namespace
}  // namespace zarn::main::commands
