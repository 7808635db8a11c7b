#include "config/repo_config.hpp"

#include <gtest/gtest.h>

#include <string>

#include "base/error.hpp"
#include "support/env_override.hpp"
#include "support/log_capture.hpp"
#include "support/sandbox.hpp"

namespace zarn::config {
namespace {

using testing::EnvOverride;
using testing::LogCapture;
using testing::TempDir;
using Strings = std::vector<std::string>;

// A workspace folder `ws` that lists the repository `ws/repo`, which points back to it.
struct WorkspaceFixture {
  TempDir dir;
  fs::path ws = dir.path() / "ws";
  fs::path repo = ws / "repo";

  WorkspaceFixture() {
    dir.write("ws/.zarn/workspace.json", R"({"name": "w", "repos": [{"alias": "r", "path": "repo"}]})");
    dir.write("ws/repo/.zarn/parent_workspace.json",
              R"({"workspace_config": ")" + (ws / ".zarn/workspace.json").native() + R"("})");
  }
  void own(std::string_view toml) const { dir.write("ws/repo/.zarn/zarn.toml", toml); }
  void parent(std::string_view toml) const { dir.write("ws/.zarn/zarn.toml", toml); }
  void legacy(std::string_view toml) const { dir.write("ws/repo/zarn.toml", toml); }
};

TEST(RepoConfig, DefaultsWithTheRootAsWorkspaceRoot) {
  EnvOverride mode("ZARN_OUTPUT_MODE", std::nullopt);
  TempDir dir;
  ZarnConfig config = load_repo_config(dir.path());
  EXPECT_EQ(config.workspace_root, dir.path());
  EXPECT_EQ(ZarnConfig{}.workspace_root, fs::path("."));
  EXPECT_EQ(config.max_file_size_kb, 512u);
  EXPECT_EQ(config.max_file_size_bytes(), 512u * 1024u);
  EXPECT_EQ(config.output_mode, "v2");
  EXPECT_EQ(config.scope_gate, "advisory");
  EXPECT_EQ(config.tests_gate, "instruct");
  EXPECT_EQ(config.holdback_pct, 10);
  EXPECT_EQ(config.ambient_decay_after, 3);
  EXPECT_TRUE(config.filter_secrets && config.query_stemming && config.ambient_seed &&
              !config.stage_manifest);
  EXPECT_EQ(config.delivery_ignore, std::nullopt);
}

TEST(RepoConfig, NoSettingLiftsTheFileSizeCeiling) {
  ZarnConfig config;
  for (const auto& [setting, cap] : {std::pair<uint64_t, uint64_t>{1, 1},
                                     {0, kFileSizeCeilingKb},
                                     {kFileSizeCeilingKb, kFileSizeCeilingKb},
                                     {kFileSizeCeilingKb + 1, kFileSizeCeilingKb},
                                     {UINT64_MAX, kFileSizeCeilingKb}}) {
    config.max_file_size_kb = setting;
    EXPECT_EQ(config.file_size_cap_kb(), cap) << setting;
    EXPECT_EQ(config.max_file_size_bytes(), cap * 1024) << setting;
  }
}

TEST(RepoConfig, ReadsKeysAndTakesOutputModeFromFileThenEnvironmentThenDefault) {
  struct Case {
    const char* file;
    std::optional<std::string> env;
    const char* expected;
  };
  const Case cases[] = {
      {"", std::nullopt, "v2"},
      {"", "legacy", "legacy"},
      {"", "", ""},
      {"output_mode = \"v1\"\n", "legacy", "v1"},
      {"output_mode = \"\"\n", "legacy", ""},
  };
  for (const Case& c : cases) {
    EnvOverride mode("ZARN_OUTPUT_MODE", c.env);
    TempDir dir;
    dir.write(".zarn/zarn.toml", c.file);
    EXPECT_EQ(load_repo_config(dir.path()).output_mode, c.expected) << c.file;
  }

  TempDir dir;
  dir.write(".zarn/zarn.toml", R"(workspace_root = "/elsewhere"
max_file_size_kb = 0
holdback_pct = 255
log_level = 1979-05-27
exclude_patterns = ["vendor/**"]
priority_paths = []
delivery_ignore = ""
stage_manifest = true
)");
  ZarnConfig config = load_repo_config(dir.path());
  EXPECT_EQ(config.workspace_root, dir.path());
  EXPECT_EQ(config.max_file_size_kb, 0u);
  EXPECT_EQ(config.holdback_pct, 255);
  EXPECT_EQ(config.log_level, "1979-05-27");
  EXPECT_EQ(config.exclude_patterns, Strings{"vendor/**"});
  EXPECT_EQ(config.delivery_ignore, "");
  EXPECT_TRUE(config.stage_manifest);
}

TEST(RepoConfig, FailsOnAValueOfTheWrongKind) {
  for (const char* file : {"holdback_pct = 256\n", "max_file_size_kb = -1\n", "workspace_root = 3\n",
                           "filter_secrets = \"true\"\n", "exclude_patterns = [\"a\", 1]\n",
                           "batch_threshold = 1.5\n", "priority_paths = \"src/\"\n"}) {
    TempDir dir;
    dir.write(".zarn/zarn.toml", file);
    EXPECT_THROW(load_repo_config(dir.path()), Error) << file;
  }
  TempDir dir;
  dir.write(".zarn/zarn.toml", "\n\nholdback_pct = 256\n");
  try {
    load_repo_config(dir.path());
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(
        e.message(),
        "invalid value for key `holdback_pct` at line 3, column 16: expected an integer from 0 to 255 (in " +
            (dir.path() / ".zarn/zarn.toml").native() + ")");
  }
  TempDir unreadable;
  fs::create_directories(unreadable.path() / ".zarn/zarn.toml");  // a folder where the file should be
  EXPECT_THROW(load_repo_config(unreadable.path()), Error);
  // A cloned repository's link to a device is refused, not read for ever.
  TempDir device;
  fs::create_directories(device.path() / ".zarn");
  fs::create_symlink("/dev/zero", device.path() / ".zarn/zarn.toml");
  EXPECT_THROW(load_repo_config(device.path()), Error);
}

// A cloned repository can carry its settings files as links to a device that never ends: each is refused
// as unreadable at once, never read until memory runs out.
TEST(RepoConfig, SettingsFilesThatLeadToADeviceAreNotRead) {
  TempDir own;
  fs::create_directories(own.path() / ".zarn");
  fs::create_symlink("/dev/zero", own.path() / ".zarn/zarn.toml");
  EXPECT_THROW(load_repo_config(own.path()), Error);

  TempDir others;
  fs::create_directories(others.path() / ".zarn");
  fs::create_symlink("/dev/zero", others.path() / "zarn.toml");
  fs::create_symlink("/dev/zero", others.path() / ".zarn/parent_workspace.json");
  EXPECT_EQ(load_repo_config(others.path()).max_file_size_kb, 512u);
}

TEST(RepoConfig, WarnsOnceForEachUnknownKeyInOrder) {
  TempDir dir;
  dir.write(".zarn/zarn.toml", "zeta = 1\nalpha = 2\n[index]\nmax_file_size_kb = 100\n");
  LogCapture logs;
  EXPECT_EQ(load_repo_config(dir.path()).max_file_size_kb, 512u);
  const std::string known =
      "workspace_root, max_file_size_kb, debounce_single_ms, debounce_batch_ms, batch_threshold, "
      "max_context_tokens, log_level, priority_paths, depriority_paths, output_mode, filter_secrets, "
      "exclude_patterns, holdback_pct, ambient_seed, scope_gate, tests_gate, ambient_decay_after, "
      "stage_manifest, "
      "delivery_ignore, query_stemming";
  const std::string own = (dir.path() / ".zarn/zarn.toml").native();
  EXPECT_EQ(logs.messages(log::Level::warn),
            (Strings{"Unknown key 'alpha' in " + own + " — ignored. Known keys: " + known,
                     "Unknown key 'index' in " + own + " — ignored. Known keys: " + known,
                     "Unknown key 'zeta' in " + own + " — ignored. Known keys: " + known}));
}

TEST(RepoConfig, ASyntaxErrorDropsTheOwnFileWithOneWarningAndKeepsThePeers) {
  WorkspaceFixture w;
  w.own("exclude_patterns = [\"secret/**\"\nlog_level = \"debug\"\n");
  w.parent("log_level = \"info\"\n");
  w.legacy("[index]\nmax_file_size_kb = 64\n");
  LogCapture logs;
  ZarnConfig config = load_repo_config(w.repo);
  EXPECT_EQ(config.log_level, "info");
  EXPECT_EQ(config.max_file_size_kb, 64u);  // the own keys are empty, so the old table applies
  EXPECT_TRUE(config.exclude_patterns.empty());
  auto warnings = logs.messages(log::Level::warn);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_TRUE(warnings[0].starts_with((w.repo / ".zarn/zarn.toml").native() + " is not valid TOML (line 2,"))
      << warnings[0];
  EXPECT_EQ(warnings[0].find("debug"), std::string::npos);  // no source text quoted
  EXPECT_TRUE(warnings[1].starts_with("Read [index] settings from legacy"));
}

TEST(RepoConfig, InheritsThePartsOfTheWorkspaceFileThatItLacks) {
  EnvOverride mode("ZARN_OUTPUT_MODE", "legacy");
  WorkspaceFixture w;
  w.own("log_level = \"debug\"\n");
  w.parent("log_level = \"info\"\noutput_mode = \"v1\"\nworkspace_root = 5\ncustom = 1\n");
  LogCapture logs;
  ZarnConfig config = load_repo_config(w.repo);
  EXPECT_EQ(config.log_level, "debug");
  EXPECT_EQ(config.output_mode, "v1");  // the parent's, not the environment's
  EXPECT_EQ(config.workspace_root, w.repo);
  EXPECT_TRUE(logs.messages(log::Level::warn).empty());  // the parent's unknown keys pass silently
  EXPECT_EQ(logs.messages(log::Level::debug),
            Strings{w.repo.native() + ": inheriting [\"custom\", \"output_mode\"] from workspace config " +
                    (w.ws / ".zarn/zarn.toml").native()});

  w.dir.write("ws/repo/.zarn/zarn.toml", "");
  w.parent("max_file_size_kb = 7\n");
  EXPECT_EQ(load_repo_config(w.repo).max_file_size_kb, 7u);
}

TEST(RepoConfig, ABadParentValueFailsOnlyARepositoryWithItsOwnFile) {
  WorkspaceFixture w;
  w.parent("holdback_pct = 300\n");
  EXPECT_EQ(load_repo_config(w.repo).holdback_pct, 10);  // no own file: the defaults
  // With one, the error names the file that holds the value: the parent's, or the own one that set it too.
  const auto error_of = [&] {
    try {
      load_repo_config(w.repo);
    } catch (const Error& e) {
      return e.message();
    }
    return std::string("no error");
  };
  w.own("log_level = \"info\"\n");
  EXPECT_EQ(error_of(),
            "invalid value for key `holdback_pct` at line 1, column 16: expected an integer from 0 "
            "to 255 (in " +
                (w.ws / ".zarn/zarn.toml").native() + ")");
  w.own("holdback_pct = -1\n");
  EXPECT_EQ(error_of(),
            "invalid value for key `holdback_pct` at line 1, column 16: expected an integer from 0 "
            "to 255 (in " +
                (w.repo / ".zarn/zarn.toml").native() + ")");
}

TEST(RepoConfig, TakesOldIndexKeysOverTheParentAndUnderTheOwnFile) {
  WorkspaceFixture w;
  w.parent("exclude_patterns = [\"vendor/**\"]\npriority_paths = [\"lib/\"]\n");
  w.own("max_file_size_kb = 200\n");
  w.legacy("[index]\nmax_file_size_kb = 100\npriority_paths = [\"src/\"]\nexclude_patterns = []\n");
  LogCapture logs;
  ZarnConfig config = load_repo_config(w.repo);
  EXPECT_EQ(config.max_file_size_kb, 200u);
  EXPECT_EQ(config.priority_paths, Strings{"src/"});
  EXPECT_TRUE(config.exclude_patterns.empty());
  EXPECT_EQ(logs.messages(log::Level::warn),
            Strings{"Read [index] settings from legacy " + (w.repo / "zarn.toml").native() +
                    " — this location is deprecated; move the keys (top-level, no [index] table) to " +
                    (w.repo / ".zarn/zarn.toml").native()});
}

}  // namespace
}  // namespace zarn::config
