#include "indexer/watcher/config.hpp"

#include <gtest/gtest.h>

#include "base/error.hpp"
#include "support/log_capture.hpp"
#include "support/sandbox.hpp"

namespace zarn::indexer::watcher {
namespace {

using testing::LogCapture;
using testing::TempDir;

std::vector<std::string> texts(const WatcherConfig& config) {
  std::vector<std::string> out;
  for (const utils::Glob& glob : config.ignore_patterns) out.push_back(glob.pattern());
  return out;
}

// What the ignore files add after the defaults.
std::vector<std::string> added(const WatcherConfig& config) {
  std::vector<std::string> all = texts(config);
  return {all.begin() + std::size(kDefaultIgnorePatterns), all.end()};
}

TEST(WatcherConfig, DefaultsAloneWithoutIgnoreFiles) {
  TempDir root;
  const WatcherConfig config = with_zarnignore(with_gitignore({}, root.path()), root.path());
  EXPECT_EQ(texts(config),
            std::vector<std::string>(std::begin(kDefaultIgnorePatterns), std::end(kDefaultIgnorePatterns)));
  EXPECT_EQ(config.debounce_single_ms, 80u);
  EXPECT_EQ(config.batch_threshold, 10u);
}

TEST(WatcherConfig, GitignoreLinesBecomeRootRelativePatterns) {
  TempDir root;
  root.write(".gitignore",
             "*.log\r\nbuild/\ndist//\n  cache  \n# note\n!keep.txt\n\n/out/\n/x.txt\na**b\nafter\n");
  LogCapture logs;
  EXPECT_EQ(added(with_gitignore({}, root.path())),
            (std::vector<std::string>{"**/*.log", "**/build/**", "**/dist/**", "**/cache", "out/**", "x.txt",
                                      "**/after"}));
  EXPECT_TRUE(logs.messages(log::Level::warn).empty());  // the broken line goes without a word
}

TEST(WatcherConfig, ZarnignoreReadsBothFilesAndWarnsOfBrokenLines) {
  TempDir root;
  root.write(".zarn_ignore", "first\n");
  root.write(".zarnignore", "!keep\nbuild/\n/gen/\na**b\n# c\nlast\n");
  LogCapture logs;
  EXPECT_EQ(added(with_zarnignore({}, root.path())),
            (std::vector<std::string>{"**/first", "**/!keep", "**/build/**", "gen/**", "**/last"}));
  EXPECT_EQ(
      logs.messages(log::Level::warn),
      std::vector<std::string>{"Invalid .zarnignore pattern 'a**b': Pattern syntax error near position 4: "
                               "recursive wildcards must form a single path component"});
}

TEST(WatcherConfig, AFileThatIsNotTextAddsNothing) {
  TempDir root;
  root.write(".zarnignore", "good\n\xff\xfe bad\n");
  LogCapture logs;
  EXPECT_TRUE(added(with_zarnignore({}, root.path())).empty());
  EXPECT_TRUE(logs.records().empty());
}

TEST(WatcherConfig, PatternsMatchTheWholeRelativePath) {
  TempDir root;
  root.write(".gitignore", "build\n/out/\n");
  const WatcherConfig config = with_gitignore({}, root.path());
  struct Case {
    std::string_view path;
    bool ignored;
  };
  const Case cases[] = {
      {"web/node_modules/react/index.js", true},
      {"node_modules/x.js", true},
      {"web/node_modules", false},  // the folder's own path is not below it
      {"lib/build", true},
      {"build/x.js", false},
      {"out/a.py", true},
      {"src/out/a.py", false},  // anchored at the root
      {"a/b/c.pyc", true},
      {".zarn/index.db", true},
      {"src/Build/x.py", false},
      {"src/main.py", false},
  };
  for (const Case& c : cases) EXPECT_EQ(config.ignores(c.path), c.ignored) << c.path;
}

TEST(WatcherConfig, StarsFollowTheStrictRules) {
  struct Case {
    std::string_view pattern;
    std::string_view error;  // empty: compiles
  };
  const Case cases[] = {
      {"**/a/**", ""},
      {"a***", "Pattern syntax error near position 1: wildcards are either regular `*` or recursive `**`"},
      {"x/a**",
       "Pattern syntax error near position 3: recursive wildcards must form a single path component"},
      {"[z-a]", "Pattern syntax error near position 0: invalid range pattern"},
  };
  for (const Case& c : cases) {
    try {
      compile_ignore_pattern(c.pattern);
      EXPECT_EQ(c.error, "") << c.pattern;
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), c.error) << c.pattern;
    }
  }
  EXPECT_TRUE(compile_ignore_pattern("a*b").matches("a/x/b"));  // `*` crosses folders
  EXPECT_TRUE(compile_ignore_pattern("{a,b}").matches("{a,b}"));
}

TEST(WatcherConfig, RepositorySettingsComeFromItsConfiguration) {
  TempDir root;
  root.write(".gitignore", "*.tmp\n");
  config::ZarnConfig settings;
  settings.debounce_single_ms = 5;
  settings.batch_threshold = 3;
  const WatcherConfig config = repository_watcher_config(root.path(), &settings, {root.path() / "nested"});
  EXPECT_EQ(config.debounce_single_ms, 5u);
  EXPECT_EQ(config.batch_threshold, 3u);
  EXPECT_EQ(config.excluded_dirs, std::vector<fs::path>{root.path() / "nested"});
  EXPECT_TRUE(config.ignores("a.tmp"));
}

}  // namespace
}  // namespace zarn::indexer::watcher
