#include "config/llm_config.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/error.hpp"
#include "support/env_override.hpp"
#include "support/log_capture.hpp"
#include "support/sandbox.hpp"

namespace zarn::config {
namespace {

using testing::EnvOverride;
using testing::LogCapture;
using testing::TempDir;

// A home and an application-data folder of their own for each test.
struct HomeFixture {
  TempDir home;
  TempDir data;
  EnvOverride zarn_home{"ZARN_HOME", home.path().native()};
  EnvOverride xdg{"XDG_DATA_HOME", data.path().native()};
  EnvOverride flash{"ZARN_FLASH_ATTENTION", std::nullopt};

  fs::path config() const { return home.path() / ".zarn/config.toml"; }
  void write(std::string_view text) const { home.write(".zarn/config.toml", text); }
  std::string read() const { return home.read(".zarn/config.toml"); }
  fs::path model(std::string_view relative) const {
    return data.write("zarn/models/" + std::string(relative), "m");
  }
};

mode_t mode_of(const fs::path& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  return st.st_mode & 07777;
}

TEST(LlmConfig, LoadsDefaultsAndTheFileKeyByKey) {
  HomeFixture h;
  EXPECT_EQ(llm_config_path(), h.config());
  LlmConfig missing = load_llm_config();
  EXPECT_FALSE(missing.enabled);
  EXPECT_EQ(missing.flash_attention, "auto");
  EXPECT_EQ(missing.timeout_ms, 10000u);
  EXPECT_EQ(missing.max_internal_tool_calls, 5);

  h.write("[llm]\nenabled = true\nhf_repo = \"other/repo\"\nflash_attention = \"on\"\nnew_key = 1\n");
  EnvOverride flash("ZARN_FLASH_ATTENTION", "off");
  LlmConfig config = load_llm_config();
  EXPECT_TRUE(config.enabled);
  EXPECT_EQ(config.hf_repo, kBuiltinHfRepo);  // the built-in identity always wins
  EXPECT_EQ(config.flash_attention, "on");    // the file wins over the variable
  EXPECT_EQ(config.max_concurrent, 1);

  h.write("[other]\nx = 1\n");
  EXPECT_EQ(load_llm_config().flash_attention, "off");
  EnvOverride empty("ZARN_FLASH_ATTENTION", "");
  EXPECT_EQ(load_llm_config().flash_attention, "");
}

TEST(LlmConfig, FallsBackToTheDefaultsWithAWarningThatQuotesNoValue) {
  HomeFixture h;
  for (const char* file :
       {"[llm]\nenabled = \"true\"\n", "[llm]\nenabled = true\nmax_concurrent = 256\n",
        "[llm]\nenabled = true\nmax_concurrent = -1\n", "[llm]\nenabled = true\ntimeout_ms = 1.5\n",
        "[llm]\nenabled = true\nhf_repo = 3\n", "llm = \"sk-secret\"\n",
        "[llm]\nenabled = true\nendpoint_api_key = sk-secret\n"}) {
    h.write(file);
    LogCapture logs;
    EXPECT_FALSE(load_llm_config().enabled) << file;
    auto warnings = logs.messages(log::Level::warn);
    ASSERT_EQ(warnings.size(), 1u) << file;
    EXPECT_TRUE(warnings[0].starts_with("config.toml unparseable (")) << warnings[0];
    EXPECT_NE(warnings[0].find("line "), std::string::npos) << warnings[0];
    EXPECT_TRUE(
        warnings[0].ends_with(") — LLM config falls back to defaults (disabled): " + h.config().native()));
    EXPECT_EQ(warnings[0].find("secret"), std::string::npos) << warnings[0];
  }
  h.write("\xff\xfe");
  LogCapture logs;
  load_llm_config();
  EXPECT_TRUE(logs.records().empty());  // not UTF-8: the defaults, silently
}

TEST(LlmConfig, SavesTheLlmTableInByteOrderAndKeepsTheRest) {
  HomeFixture h;
  h.write("top = 1\n[index]\ndepth = 3\n[llm]\nenabled = false\nold_key = 2\n");
  LlmConfig config;
  config.enabled = true;
  config.endpoint_api_key = "k";
  save_llm_config(config);
  EXPECT_EQ(
      h.read(),
      "top = 1\n\n[index]\ndepth = 3\n\n[llm]\nantipattern_llm = true\ncompress_on_save = true\n"
      "compress_on_session_close = true\nenabled = true\nendpoint = ''\nendpoint_api_key = 'k'\n"
      "endpoint_model = ''\nflash_attention = 'auto'\nintent_detection_llm = true\nmax_agentic_turns = 3\n"
      "max_concurrent = 1\nmax_internal_tool_calls = 5\nmodel_path = ''\nmodel_sha = ''\n"
      "onboarding_prompted = false\npattern_detection_llm = true\nprefer_gpu = true\n"
      "preprocess_timeout_ms = 30000\nquery_expansion_llm = true\nreranking_llm = true\n"
      "smart_preprocess = true\nsummarization_llm = true\ntimeout_ms = 10000\n");
  EXPECT_EQ(mode_of(h.config()), 0600);
  EXPECT_FALSE(fs::exists(h.config().native() + ".bak"));
  EXPECT_TRUE(load_llm_config().enabled);
  EXPECT_EQ(std::distance(fs::directory_iterator(h.config().parent_path()), fs::directory_iterator()), 1);
}

TEST(LlmConfig, KeepsAFileThatDidNotLoadAsBakBeforeSaving) {
  HomeFixture h;
  for (const char* old : {"[llm\nendpoint_api_key = \"sk\"\n", "keep = 1\n[llm]\nenabled = \"yes\"\n"}) {
    h.write(old);
    save_llm_config(LlmConfig{});
    EXPECT_EQ(h.home.read(".zarn/config.toml.bak"), old);
    EXPECT_EQ(mode_of(h.config().native() + ".bak"), 0600);
    EXPECT_TRUE(h.read().find("[llm]") != std::string::npos);
  }
  EXPECT_TRUE(h.read().starts_with("keep = 1\n"));  // still TOML: only `[llm]` was replaced

  h.write("\xff");
  EXPECT_THROW(save_llm_config(LlmConfig{}), Error);
  EXPECT_EQ(h.read(), "\xff");
}

TEST(LlmConfig, SavingCreatesTheFolderAndNeedsAHome) {
  HomeFixture h;
  save_llm_config(LlmConfig{});
  EXPECT_TRUE(fs::exists(h.config()));
  EnvOverride no_zarn_home("ZARN_HOME", std::nullopt);
  EnvOverride no_home("HOME", std::nullopt);
  // Without either variable the password file still names a home, so only the record's path changes.
  EXPECT_NE(llm_config_path(), h.config());
}

TEST(LlmConfig, RepairsAStaleModelPathFromTheModelsFolder) {
  struct Case {
    std::vector<const char*> models;  // under the models folder
    const char* expected;             // under the models folder; null: cleared
  };
  const Case cases[] = {
      {{"zarn-tessal-v1/zarn-tessal-v1-Q4_K_M.gguf", "a/other.gguf"},
       "zarn-tessal-v1/zarn-tessal-v1-Q4_K_M.gguf"},
      {{"a/other.gguf", "b/zarn-tessal-v1-Q4_K_M.gguf"}, "b/zarn-tessal-v1-Q4_K_M.gguf"},
      {{"a/x.GGUF", "b/.gguf", "c/m.gguf", "d/n.gguf"}, "c/m.gguf"},
      {{"a/x.GGUF"}, nullptr},
  };
  for (const Case& c : cases) {
    HomeFixture h;
    for (const char* model : c.models) h.model(model);
    h.write("[llm]\nmodel_path = \"/gone/model.gguf\"\nmodel_sha = \"abc\"\n");
    LlmConfig config = load_llm_config();
    if (c.expected) {
      const fs::path expected = h.data.path() / "zarn/models" / c.expected;
      EXPECT_EQ(config.model_path, expected.native());
      EXPECT_EQ(config.model_sha, "abc");
      EXPECT_NE(h.read().find(expected.native()), std::string::npos);  // saved
    } else {
      EXPECT_EQ(config.model_path, "");
      EXPECT_EQ(config.model_sha, "");
      EXPECT_NE(h.read().find("/gone/model.gguf"), std::string::npos);  // the file is left alone
    }
  }
}

TEST(LlmConfig, IsUsableWhenEnabledWithAnEndpointOrAModel) {
  TempDir dir;
  struct Case {
    bool enabled;
    const char* endpoint;
    std::string model_path;
    bool expected;
  };
  const Case cases[] = {
      {false, "http://x", dir.path().native(), false},
      {true, " \t", "", false},
      {true, "http://x", "/missing", true},
      {true, "", dir.path().native(), true},
      {true, "", "/missing", false},
  };
  for (const Case& c : cases) {
    LlmConfig config;
    config.enabled = c.enabled;
    config.endpoint = c.endpoint;
    config.model_path = c.model_path;
    EXPECT_EQ(config.is_usable(), c.expected) << c.endpoint << " " << c.model_path;
  }
}

}  // namespace
}  // namespace zarn::config
