// Which events pass the filter, how the set-up reads the environment, and what a line looks like.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include "llm/backend/log_forward.hpp"
#include "main/logging/line.hpp"
#include "main/logging/setup.hpp"

namespace zarn::main::logging {
namespace {

using log::Level;
using ::testing::ElementsAre;

constexpr std::string_view kIndexer = "zarn_core_lib::indexer::watcher";

Environment env_of(std::map<std::string, std::string, std::less<>> vars) {
  return [vars](std::string_view name) -> std::optional<std::string> {
    auto it = vars.find(name);
    return it == vars.end() ? std::nullopt : std::optional<std::string>(it->second);
  };
}

TEST(LogFilter, MostSpecificDirectiveDecides) {
  std::vector<std::string> warnings;
  Filter filter = Filter::parse_lenient("warn,zarn_core_lib=INFO,zarn_core_lib::indexer=3,,llama", warnings);
  EXPECT_THAT(warnings, ElementsAre(::testing::StartsWith("`llama` is not a log level")));
  EXPECT_TRUE(filter.allows(Level::info, kIndexer));
  EXPECT_FALSE(filter.allows(Level::debug, kIndexer));
  EXPECT_TRUE(filter.allows(Level::info, "zarn_core_lib::db"));
  EXPECT_FALSE(filter.allows(Level::info, "zarn_core"));
  EXPECT_TRUE(filter.allows(Level::trace, "llama"));  // a bare target lets every level through

  Filter off = Filter::parse_lenient("off,zarn_core_lib::db=error", warnings);
  EXPECT_FALSE(off.allows(Level::error, kIndexer));
  EXPECT_TRUE(off.allows(Level::error, "zarn_core_lib::db::cache"));
  // Targets match as text prefixes, as the directive form says.
  EXPECT_TRUE(Filter::parse_lenient("zarn_core=debug", warnings).allows(Level::debug, kIndexer));
  EXPECT_FALSE(Filter::parse_lenient("zarn_core=warn", warnings).allows(Level::error, "llama"));  // no match
}

TEST(LogFilter, BadDirectivesAreSkippedWithOneLineEach) {
  std::vector<std::string> warnings;
  Filter filter = Filter::parse_lenient("debug,llama=loud,a b", warnings);
  EXPECT_THAT(warnings,
              ElementsAre(::testing::StartsWith("ignoring `llama=loud`: error parsing level filter: "
                                                "expected one of \"off\", \"error\""),
                          "ignoring `a b`: invalid filter directive"));
  EXPECT_TRUE(filter.allows(Level::debug, "llama"));
  EXPECT_FALSE(Filter::parse_strict("debug,llama=loud").has_value());

  // A misspelt level is a bare target that none of ours has: kept as written, and said so.
  warnings.clear();
  const Filter misspelt = Filter::parse_lenient("inof,zarn,zarn_core_lib::db", warnings);
  EXPECT_THAT(warnings,
              ElementsAre("`inof` is not a log level (off, error, warn, info, debug, trace or 0-5); it "
                          "was taken as a target filter, which matches none of zarn's targets"));
  EXPECT_TRUE(misspelt.allows(Level::trace, "inof"));
  EXPECT_TRUE(misspelt.allows(Level::trace, "zarn_core_lib::db"));
}

struct PlanCase {
  std::string_view name;
  bool daemon;
  std::string_view log_level;
  std::map<std::string, std::string, std::less<>> vars;
  bool info_passes;
  bool debug_passes;
  bool model_info_passes;
};

TEST(LogSetup, ChoosesTheFilter) {
  const PlanCase cases[] = {
      {"default", false, "warn", {}, false, false, false},
      {"daemon default", true, "warn", {}, true, false, false},
      {"daemon ignores the option alone", true, "debug", {}, true, false, false},
      {"daemon with ZARN_LOG_LEVEL uses the option",
       true,
       "debug",
       {{"ZARN_LOG_LEVEL", ""}},
       true,
       true,
       true},
      {"ZARN_LOG wins", false, "error", {{"ZARN_LOG", "debug"}}, true, true, true},
      {"empty ZARN_LOG lets nothing through", false, "debug", {{"ZARN_LOG", ""}}, false, false, false},
      {"bad ZARN_LOG is ignored", false, "info", {{"ZARN_LOG", "debug,x=loud"}}, true, false, true},
      {"daemon with a present ZARN_LOG", true, "warn", {{"ZARN_LOG", "debug,x=loud"}}, false, false, false},
  };
  for (const PlanCase& c : cases) {
    LogPlan plan = plan_logging(c.log_level, c.daemon, env_of(c.vars));
    EXPECT_EQ(plan.filter.allows(Level::info, kIndexer), c.info_passes) << c.name;
    EXPECT_EQ(plan.filter.allows(Level::debug, kIndexer), c.debug_passes) << c.name;
    // The model library's own target, as its log forwarder writes it.
    constexpr std::string_view model = prose_compress::llm::backend::kModelLibraryLogTarget;
    EXPECT_EQ(plan.filter.allows(Level::info, model), c.model_info_passes) << c.name;
    EXPECT_TRUE(plan.filter.allows(Level::warn, model) || c.name.starts_with("empty")) << c.name;
    EXPECT_TRUE(plan.warnings.empty()) << c.name;  // a bad variable is ignored silently
  }
}

TEST(LogSetup, ChoosesTheFormat) {
  auto style = [](std::map<std::string, std::string, std::less<>> vars) {
    return plan_logging("warn", false, env_of(vars)).style;
  };
  EXPECT_TRUE(style({}).colour);
  EXPECT_TRUE(style({{"NO_COLOR", ""}}).colour);
  EXPECT_FALSE(style({{"NO_COLOR", "1"}}).colour);
  EXPECT_TRUE(style({{"ZARN_LOG_FORMAT", "JSON"}}).json);
  EXPECT_FALSE(style({{"ZARN_LOG_FORMAT", "jsonl"}}).json);
  EXPECT_FALSE(style({{"ZARN_LOG_FORMAT", "JSON"}}).colour);
}

TEST(LogLine, TextAndJson) {
  log::Event event{Level::warn, kIndexer, "Watcher lagging", {{"path", "a \"b\"\nc"}, {"count", "3", false}}};
  const time::SystemTime at{std::chrono::milliseconds(1'700'000'000'123)};
  EXPECT_EQ(format_line(event, at, {}),
            "2023-11-14T22:13:20.123000Z  WARN Watcher lagging path=\"a \\\"b\\\"\\nc\" count=3\n");
  EXPECT_EQ(
      format_line(event, at, {.json = true}),
      "{\"timestamp\":\"2023-11-14T22:13:20.123000Z\",\"level\":\"WARN\",\"message\":\"Watcher lagging\","
      "\"path\":\"a \\\"b\\\"\\nc\",\"count\":3}\n");
  EXPECT_EQ(format_line(event, at, {.colour = true}),
            "\x1b[2m2023-11-14T22:13:20.123000Z\x1b[0m \x1b[33m WARN\x1b[0m Watcher lagging path=\"a "
            "\\\"b\\\"\\nc\" count=3\n");
}

}  // namespace
}  // namespace zarn::main::logging
