#include "config/path_filters.hpp"

#include <gtest/gtest.h>

#include "support/log_capture.hpp"

namespace zarn::config {
namespace {

using testing::LogCapture;
using Strings = std::vector<std::string>;

TEST(ExcludePatterns, MatchAsWrittenAndAtAnyDepth) {
  EXPECT_FALSE(exclude_pattern_globset({}).has_value());

  std::optional<utils::GlobSet> set = exclude_pattern_globset({"././dist/**", "node_modules", "**/*.gen.ts"});
  ASSERT_TRUE(set);
  EXPECT_EQ(set->size(), 5u);  // the last already starts with "**/"
  for (const char* path :
       {"dist/app.js", "packages/web/dist/app.js", "node_modules", "a/node_modules", "src/x.gen.ts"}) {
    EXPECT_TRUE(set->matches(path)) << path;
  }
  for (const char* path : {"distro/app.js", "node_modules/react/index.js", "src/x.ts"}) {
    EXPECT_FALSE(set->matches(path)) << path;
  }
}

TEST(ExcludePatterns, SkipInvalidEntriesWithAWarningNamingThemAsWritten) {
  LogCapture logs;
  EXPECT_FALSE(exclude_pattern_globset({"./src/[abc"}).has_value());
  std::optional<utils::GlobSet> set = exclude_pattern_globset({"src/{a", "build/**"});
  ASSERT_TRUE(set);
  EXPECT_TRUE(set->matches("build/x"));
  EXPECT_EQ(
      logs.messages(log::Level::warn),
      (Strings{"Invalid exclude_patterns entry './src/[abc': Pattern syntax error near position 4: unclosed "
               "character class; missing ']'",
               "Invalid exclude_patterns entry 'src/{a': Pattern syntax error near position 4: unclosed "
               "alternate group; missing '}'"}));
}

TEST(SecurityFilter, KeepsSecretsOutAndExemptsSamples) {
  EXPECT_FALSE(secret_path_globs(false).has_value());
  std::optional<SecurityFilter> filter = secret_path_globs(true);
  ASSERT_TRUE(filter);
  for (const char* path :
       {".env", "config/.env.local", ".env.production", "deploy/id_rsa", "certs/server.pem", "keys/api.key",
        "app/secrets.json", ".secrets/app/config.ts", "secret.d/x", "home/.credentials", "a/db.password"}) {
    EXPECT_TRUE(filter->is_excluded(path)) << path;
  }
  for (const char* path :
       {".env.example", ".env.test", "config/secrets.example.json", "docs/SECRET.md", ".ENV",
        "src/password_reset.ts", "src/credentials_form.tsx", "deploy/id_rsa.pub"}) {
    EXPECT_FALSE(filter->is_excluded(path)) << path;
  }
}

}  // namespace
}  // namespace zarn::config
