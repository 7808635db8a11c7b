// A Go file's build line: where it sits in the file's head, and the platforms its expression allows, in
// three values where a tag is one that no platform decides.

#include "indexer/call_resolver/go_build.hpp"

#include <gtest/gtest.h>

namespace zarn::indexer::call_resolver::testing {
namespace {

// Whether the platforms hold one with the system and the architecture.
bool on(const GoPlatforms& platforms, std::string_view system, std::string_view architecture) {
  return (platforms & *go_tag_platforms(system) & *go_tag_platforms(architecture)).any();
}

TEST(GoBuildTest, ExpressionsAllowTheirPlatforms) {
  struct Case {
    std::string_view expression;
    bool linux_amd64, windows_amd64, android_arm64, js_wasm;
  };
  constexpr Case kCases[] = {
      {"linux", true, false, true, false},
      {"aix || darwin || netbsd || openbsd || plan9 || solaris || windows", false, true, false, false},
      {"dragonfly || freebsd || linux", true, false, true, false},
      {"!windows", true, false, true, true},
      {"unix", true, false, true, false},
      {"unix && !linux", false, false, false, false},
      {"js && wasm", false, false, false, true},
      {"!(linux || windows) && !js", false, false, false, false},
      {"linux && (arm64 || 386)", false, false, true, false},
      {"!!windows", false, true, false, false},
      // A tag no platform decides leaves the file a possible variant, unless the rest rules it out.
      {"ignore", true, true, true, true},
      {"!cgo", true, true, true, true},
      {"cgo && !linux", false, true, false, true},
      {"linux || go1.21", true, true, true, true},
      {"!(linux && purego)", true, true, true, true},
      // A line that does not parse constrains nothing.
      {"(linux", true, true, true, true},
      {"linux &&", true, true, true, true},
      {"linux windows", true, true, true, true},
      {"linux // comment", true, true, true, true},
  };
  for (const Case& c : kCases) {
    const GoPlatforms platforms = go_expression_platforms(c.expression);
    EXPECT_EQ(on(platforms, "linux", "amd64"), c.linux_amd64) << c.expression;
    EXPECT_EQ(on(platforms, "windows", "amd64"), c.windows_amd64) << c.expression;
    EXPECT_EQ(on(platforms, "android", "arm64"), c.android_arm64) << c.expression;
    EXPECT_EQ(on(platforms, "js", "wasm"), c.js_wasm) << c.expression;
  }
}

// With the default tags a release tag and `gc` hold, `cgo` stays open and a custom tag fails.
TEST(GoBuildTest, DefaultTagsDecideTheCustomOnes) {
  struct Case {
    std::string_view expression;
    bool linux_amd64, js_wasm;
  };
  constexpr Case kCases[] = {
      {"purego", false, false},
      {"!purego", true, true},
      {"cgo", true, true},
      {"!cgo", true, true},
      {"go1.18 && gc", true, true},
      {"!go1.18", false, false},
      {"appengine || js", false, true},
      {"!appengine && !js", true, false},
  };
  for (const Case& c : kCases) {
    const GoPlatforms platforms = go_expression_default_platforms(c.expression);
    EXPECT_EQ(on(platforms, "linux", "amd64"), c.linux_amd64) << c.expression;
    EXPECT_EQ(on(platforms, "js", "wasm"), c.js_wasm) << c.expression;
  }
}

TEST(GoBuildTest, TheLineIsReadFromTheHeadBeforeThePackageClause) {
  struct Case {
    std::string_view text;
    std::optional<std::string_view> expression;
  };
  const Case kCases[] = {
      {"// Copyright 2009\n// license\n\n//go:build linux || windows\n\npackage runtime\n",
       "linux || windows"},
      {"/* a header\n   of two lines */\n//go:build\tjs && wasm \npackage p\n", "js && wasm"},
      {"//go:build linux\r\n\r\npackage p\r\n", "linux"},
      {"package p\n\n//go:build linux\n", std::nullopt},
      {"// +build linux\n\npackage p\n", std::nullopt},
      {"//go:builder linux\npackage p\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : kCases) EXPECT_EQ(go_build_expression(c.text), c.expression) << c.text;
}

// Old-style lines: blank-separated options, comma-joined terms, every line holding; only in the head.
TEST(GoBuildTest, PlusBuildLinesReadAsOneExpression) {
  struct Case {
    std::string_view text;
    std::optional<std::string_view> expression;
    bool linux_amd64, windows_amd64, android_arm64;
  };
  const Case kCases[] = {
      {"// +build linux darwin\n\npackage p\n", "((linux) || (darwin))", true, false, true},
      {"// Copyright\n\n// +build !windows,!plan9\n// +build amd64 arm64\n\npackage p\n",
       "((!windows && !plan9)) && ((amd64) || (arm64))", true, false, true},
      {"//+build\twindows,386 linux,arm64\npackage p\n", "((windows && 386) || (linux && arm64))", false,
       false, true},
      {"// +build cgo\n\npackage p\n", "((cgo))", true, true, true},
      {"// +build linux,\n\npackage p\n", std::nullopt, true, true, true},
      {"// +buildtag linux\npackage p\n", std::nullopt, true, true, true},
      {"package p\n\n// +build linux\n", std::nullopt, true, true, true},
      {"/* head */\n// +build linux\npackage p\n", std::nullopt, true, true, true},
  };
  for (const Case& c : kCases) {
    const auto expression = go_plus_build_expression(c.text);
    EXPECT_EQ(expression, c.expression) << c.text;
    const GoPlatforms platforms = go_expression_platforms(expression.value_or(""));
    EXPECT_EQ(on(platforms, "linux", "amd64"), c.linux_amd64) << c.text;
    EXPECT_EQ(on(platforms, "windows", "amd64"), c.windows_amd64) << c.text;
    EXPECT_EQ(on(platforms, "android", "arm64"), c.android_arm64) << c.text;
  }
}

TEST(GoBuildTest, NamesAndBuildLinesMeanTheSame) {
  EXPECT_EQ(go_name_platforms("net/fd_windows.go"), go_expression_platforms("windows"));
  EXPECT_EQ(go_name_platforms("syscall/zsyscall_freebsd_arm64_test.go"),
            go_expression_platforms("freebsd && arm64"));
  EXPECT_EQ(go_name_platforms("os/exec_unix.go"), go_expression_platforms("unix"));
  EXPECT_EQ(go_name_platforms("math/big/arith_amd64.go"), go_expression_platforms("amd64"));
  EXPECT_EQ(go_name_platforms("linux.go"), GoPlatforms().set());
  EXPECT_EQ(go_name_platforms("net/http/server.go"), GoPlatforms().set());
}

}  // namespace
}  // namespace zarn::indexer::call_resolver::testing
