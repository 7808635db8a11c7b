// The local back end on the real model library, with small scripted models written by the test.

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/error.hpp"
#include "llm/backend/gpu_markers.hpp"
#include "llm/backend/local_backend.hpp"
#include "llm/scripted_model.hpp"
#include "platform/dynamic_library.hpp"
#include "support/env_override.hpp"
#include "support/log_capture.hpp"
#include "support/sandbox.hpp"

namespace zarn::prose_compress::llm::backend {
namespace {

using testing::EnvOverride;
using testing::LogCapture;
using testing::TempDir;

// "é" is two bytes, each its own token.
const std::vector<std::string> kScript = {"Hello", " world", "\xC3", "\xA9", " again"};
constexpr std::string_view kAnswer = "Hello world\xC3\xA9 again";

GenerateOptions options(uint64_t max_tokens = 32) {
  return {{}, std::chrono::seconds(30), max_tokens, 0.1F, 0.9F};
}

class LocalModel : public ::testing::Test {
protected:
  void SetUp() override {
    model_ = dir_.path() / "scripted.gguf";
    testing::write_scripted_model(model_, kScript);
  }
  std::string read_attempt() { return read_gpu_attempt().value_or("<none>"); }

  TempDir dir_;
  EnvOverride home_{"ZARN_HOME", (dir_.path() / "home").string()};
  fs::path model_;
};

TEST_F(LocalModel, AnswersWithTheScriptKeepingACharacterSplitOverTokens) {
  std::shared_ptr<LocalBackend> backend = load_local_backend("scripted", model_, false);
  EXPECT_EQ(backend->name(), "scripted");
  EXPECT_FALSE(backend->on_gpu());
  EXPECT_EQ(backend->generate("Tell me something.", options()), kAnswer);
  EXPECT_EQ(backend->generate("Tell me something.", options()), kAnswer) << "no state carries over";
  EXPECT_EQ(backend->generate("Tell me something.", options(4)), "Hello world\xC3\xA9");
  EXPECT_EQ(backend->generate("Tell me something.", options(3)), "Hello world")
      << "half a character is dropped";
  EXPECT_EQ(backend->generate("Tell me something.", options(0)), "");
  EXPECT_NO_THROW(backend->health_check());
}

TEST_F(LocalModel, APromptLargerThanABatchIsAnErrorAndTheModelServesOn) {
  std::shared_ptr<LocalBackend> backend = load_local_backend("scripted", model_, false);
  try {
    backend->generate(std::string(5000, 'x'), options());
    FAIL() << "a prompt of 5000 tokens fits no batch";
  } catch (const Error& e) {
    EXPECT_TRUE(std::string_view(e.message()).starts_with("prompt decode: ")) << e.message();
  }
  try {
    backend->generate(std::string("a\0b", 3), options());
    FAIL() << "a NUL cannot reach the tokenizer";
  } catch (const Error& e) {
    EXPECT_TRUE(std::string_view(e.message()).starts_with("tokenize: ")) << e.message();
  }
  EXPECT_EQ(backend->generate("Tell me something.", options()), kAnswer);
}

TEST_F(LocalModel, PluginsInTheCurrentFolderAreNotLoaded) {
  fs::path mark = dir_.path() / "mark";
  EnvOverride trap_mark("ZARN_PLUGIN_TRAP_MARK", mark.string());
  fs::path cwd = dir_.path() / "repo";
  fs::create_directories(cwd);
  for (const char* name : {"libggml-cpu-x.so", "libggml-cpu-x64.so", "libggml-cuda.so", "libggml-blas.so"}) {
    fs::copy_file(ZARN_PLUGIN_TRAP, cwd / name);
  }
  fs::path before = fs::current_path();
  ASSERT_EQ(chdir(cwd.c_str()), 0);
  {
    std::shared_ptr<LocalBackend> backend = load_local_backend("scripted", model_, true);
    EXPECT_EQ(backend->generate("Tell me something.", options()), kAnswer);
  }
  EXPECT_FALSE(fs::exists(mark)) << "a plug-in was loaded from the current folder";
  platform::DynamicLibrary::open(cwd / "libggml-cpu-x.so");
  EXPECT_TRUE(fs::exists(mark)) << "the trap marks a load";
  ASSERT_EQ(chdir(before.c_str()), 0);
}

TEST_F(LocalModel, AGpuStartWithoutAGpuDeviceLeavesNoAttemptMarker) {
  {
    std::shared_ptr<LocalBackend> backend = load_local_backend("scripted", model_, true);
    EXPECT_FALSE(backend->on_gpu());
    EXPECT_FALSE(backend->gpu_fallback());
    EXPECT_EQ(read_attempt(), "<none>") << "no device, so nothing can die on the GPU";
  }
  EXPECT_EQ(read_attempt(), "<none>");
}

TEST_F(LocalModel, FailedGpuStartsFallBackToTheCpuAndTheSecondOneWritesTheVerdict) {
  LogCapture logs;
  EnvOverride force("ZARN_LLM_FORCE_GPU_FAIL", "");
  const std::string forced = "forced GPU failure (ZARN_LLM_FORCE_GPU_FAIL is set)";

  std::shared_ptr<LocalBackend> first = load_local_backend("scripted", model_, true);
  EXPECT_EQ(first->gpu_fallback(), forced);
  EXPECT_FALSE(first->on_gpu());
  EXPECT_EQ(first->generate("Tell me something.", options()), kAnswer);
  EXPECT_EQ(read_attempt(), "running the model") << "the next start retries once";
  first.reset();

  std::shared_ptr<LocalBackend> retry = load_local_backend("scripted", model_, true);
  EXPECT_EQ(retry->gpu_fallback(), forced);
  EXPECT_EQ(read_attempt(), "running the model|1");
  retry.reset();

  std::shared_ptr<LocalBackend> third = load_local_backend("scripted", model_, true);
  EXPECT_FALSE(third->gpu_fallback()) << "the verdict keeps the start on the CPU";
  EXPECT_EQ(read_attempt(), "<none>");
  std::optional<GpuVerdict> verdict = read_gpu_verdict();
  ASSERT_TRUE(verdict);
  EXPECT_TRUE(verdict->current);
  EXPECT_TRUE(verdict->text.starts_with("zarn 3.2.0 did not survive running the model on the GPU.\n"));

  std::vector<std::string> warnings = logs.messages(log::Level::warn);
  auto count = [&](std::string_view prefix) {
    return std::count_if(warnings.begin(), warnings.end(),
                         [&](const std::string& w) { return w.starts_with(prefix); });
  };
  EXPECT_EQ(count("LLM GPU initialization failed (" + forced + ")"), 2);
  EXPECT_EQ(count("LLM: the previous start did not complete an inference on the GPU."), 1);
  EXPECT_EQ(count("LLM: a GPU attempt did not survive on this machine"), 1);
}

TEST_F(LocalModel, StartFailuresNameTheirCause) {
  try {
    load_local_backend("scripted", dir_.path() / "missing.gguf", true);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.message(), "Model file not found at " + (dir_.path() / "missing.gguf").string() +
                               ". Run `zarn setup-llm` first.");
  }
  EXPECT_EQ(read_attempt(), "<none>") << "a missing file touches no marker";

  fs::path junk = dir_.write("junk.gguf", "not a model");
  EnvOverride force("ZARN_LLM_FORCE_GPU_FAIL", "1");
  try {
    load_local_backend("scripted", junk, true);
    FAIL();
  } catch (const Error& e) {
    EXPECT_EQ(e.message(),
              "LLM failed to start on GPU (forced GPU failure (ZARN_LLM_FORCE_GPU_FAIL is set)) and on CPU "
              "(GGUF model load: null result from llama cpp)");
  }
}

TEST_F(LocalModel, DroppingTheBackEndFinishesQueuedWorkThenStops) {
  LogCapture logs;
  std::shared_ptr<LocalBackend> backend = load_local_backend("scripted", model_, false);
  std::string answer;
  std::thread caller([&] { answer = backend->generate("Tell me something.", options()); });
  caller.join();
  backend.reset();
  EXPECT_EQ(answer, kAnswer);
  std::vector<std::string> info = logs.messages(log::Level::info);
  EXPECT_NE(std::find(info.begin(), info.end(), "LLM inference thread shutting down"), info.end());
}

}  // namespace
}  // namespace zarn::prose_compress::llm::backend
