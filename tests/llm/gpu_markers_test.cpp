#include "llm/backend/gpu_markers.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/env_override.hpp"
#include "support/sandbox.hpp"

namespace zarn::prose_compress::llm::backend {
namespace {

void write_text(const fs::path& path, std::string_view content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

void write_attempt(std::string_view content) {
  write_text(*gpu_attempt_path(), content);
}

class GpuMarkers : public ::testing::Test {
protected:
  testing::TempDir home_;
  testing::EnvOverride zarn_home_{"ZARN_HOME", home_.path().string()};
};

TEST_F(GpuMarkers, AttemptFilesReadAsStageAndRetries) {
  const struct {
    std::string_view content;
    std::string_view stage;
    uint32_t retries;
  } cases[] = {
      {"  running the model|abc\n", "running the model", 0},
      {"loading the model", "loading the model", 0},
      {"running the model|+2", "running the model", 2},
      {"running the model|1|9", "running the model", 1},
      {"", "", 0},
  };
  for (const auto& c : cases) {
    write_attempt(c.content);
    EXPECT_EQ(gpu_attempt_stage(), c.stage) << c.content;
    EXPECT_EQ(gpu_attempt_retries(), c.retries) << c.content;
  }
}

TEST_F(GpuMarkers, StagesAndRetriesAreWrittenBack) {
  mark_gpu_stage(kStageLoading);
  EXPECT_EQ(read_gpu_attempt(), "loading the model") << "no bar before any retry";
  bump_gpu_attempt_retries();
  EXPECT_EQ(read_gpu_attempt(), "loading the model|1");
  mark_gpu_stage(kStageRunning);
  EXPECT_EQ(read_gpu_attempt(), "running the model|1") << "a new stage keeps the count";
  remove_gpu_attempt();
  EXPECT_FALSE(read_gpu_attempt());
  bump_gpu_attempt_retries();
  EXPECT_EQ(read_gpu_attempt(), "running the model|1");
}

TEST_F(GpuMarkers, VerdictsNameTheStageAndCountForThisVersionOnly) {
  write_gpu_verdict();
  std::optional<GpuVerdict> verdict = read_gpu_verdict();
  ASSERT_TRUE(verdict);
  EXPECT_TRUE(verdict->current);
  EXPECT_TRUE(verdict->text.starts_with("zarn 3.2.0 did not survive starting on the GPU.\n"))
      << verdict->text;

  for (auto [content, current] : {std::pair{"written by zarn 3.2.0 long ago", true},
                                  {"zarn 3.1.9 did not survive loading the model", false},
                                  {"", false}}) {
    write_text(*gpu_unusable_path(), content);
    EXPECT_EQ(read_gpu_verdict()->current, current) << content;
  }
}

}  // namespace
}  // namespace zarn::prose_compress::llm::backend
