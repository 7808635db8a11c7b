#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "base/json.hpp"
#include "base/text.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "platform/user.hpp"
#include "support/env_override.hpp"
#include "support/sandbox.hpp"
#include "test_runner/runner/test_run.hpp"
#include "utils/read_file.hpp"

namespace zarn::test_runner {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr std::string_view kSystemPath = "/usr/bin:/bin";  // the packaged python3 with pytest comes first

// Puts `folder` (when given) before the system's folders on PATH for the test's lifetime.
class PathScope {
public:
  explicit PathScope(const fs::path& folder = {})
      : path_("PATH",
              folder.empty() ? std::string(kSystemPath) : folder.string() + ":" + std::string(kSystemPath)) {}

private:
  zarn::testing::EnvOverride path_;
};

fs::path write_script(const testing::TempDir& dir, std::string_view relative, std::string_view body) {
  fs::path path = dir.write(relative, "#!/bin/sh\n" + std::string(body));
  fs::permissions(path, fs::perms::owner_all);
  return path;
}

// Whether the process whose id the file holds is gone, waiting a little for its killer to be reaped.
bool gone(const fs::path& pid_file) {
  std::string text = utils::read_file(pid_file);
  int pid = std::stoi(text);
  for (int i = 0; i < 100 && platform::is_process_alive(pid); ++i) std::this_thread::sleep_for(20ms);
  return !platform::is_process_alive(pid);
}

TEST(PytestRuns, PassFailAndTimeOutAgainstTheRealTool) {
  PathScope path;
  testing::TempDir root;
  root.write("tests/test_ok.py",
             "import subprocess\n"
             "def test_ok():\n"
             "    p = subprocess.Popen(['sleep', '30'])\n"
             "    open('left.pid', 'w').write(str(p.pid))\n");
  root.write("tests/test_bad.py", "def test_bad():\n    print('\\xe9t\\xe9')\n    assert 1 == 2\n");
  root.write("tests/test_slow.py",
             "import subprocess, time\n"
             "def test_slow():\n"
             "    p = subprocess.Popen(['sleep', '30'])\n"
             "    open('slow.pid', 'w').write(str(p.pid))\n"
             "    time.sleep(30)\n");
  // Only the slow test gets a short limit: pytest itself may take a second to start on a busy machine.
  auto runs = run_impacted_tests(root.path(), {"tests/test_ok.py", "tests/test_bad.py"}, {.per_file = 60s});
  ASSERT_EQ(runs.size(), 2u);
  auto slow = run_impacted_tests(root.path(), {"tests/test_slow.py"}, {.per_file = 1500ms});
  ASSERT_EQ(slow.size(), 1u);
  runs.push_back(slow.front());

  EXPECT_EQ(runs[0].passed, true) << runs[0].output_tail;
  EXPECT_EQ(runs[0].exit_code, 0);
  EXPECT_THAT(runs[0].command, ::testing::EndsWith(" -m pytest -x -q tests/test_ok.py"));
  EXPECT_TRUE(gone(root.path() / "left.pid")) << "what a passing test started outlived it";

  EXPECT_EQ(runs[1].passed, false);
  EXPECT_EQ(runs[1].exit_code, 1);
  EXPECT_THAT(runs[1].output_tail, HasSubstr("assert 1 == 2"));

  EXPECT_EQ(runs[2].passed, false);
  EXPECT_EQ(runs[2].exit_code, std::nullopt);
  EXPECT_THAT(runs[2].output_tail, StartsWith("TIMEOUT after 1s (killed). Partial output:\n"));
  EXPECT_LT(runs[2].duration_ms, 10'000u);
  EXPECT_TRUE(gone(root.path() / "slow.pid")) << "the timed-out test's group was not killed";

  EXPECT_THAT(to_json(runs[2]).dump(),
              HasSubstr(R"("passed":false,"exit_code":null,"output_tail":"TIMEOUT after 1s)"));
}

// A real JavaScript test tool, unpacked from its pinned lock file into the shared cache.
fs::path vitest_modules() {
  static fs::path modules = [] {
    platform::Command command{
        .argv = {"bash", "-c", "source scripts/deps && zarn_npm_dir third_party/vitest"},
        .cwd = ZARN_SOURCE_DIR};
    if (!platform::get_env("ZARN_DEPS_CACHE")) {
      if (auto home = platform::password_file_home())
        command.set_env.push_back({"ZARN_DEPS_CACHE", (*home / ".cache/zarn-deps").string()});
    }
    platform::ProcessResult result = platform::run(command, {.timeout = 600s});
    if (!result.success()) throw std::runtime_error("cannot unpack vitest: " + result.err);
    return fs::path(std::string(text::trim(result.out)));
  }();
  return modules;
}

TEST(VitestRuns, PassAndFailInTheNearestPackage) {
  PathScope path;
  testing::TempDir root;
  root.write("web/package.json", R"({"name":"web","private":true,"type":"module"})");
  root.write("web/src/sum.test.ts",
             "import { expect, test } from 'vitest';\n"
             "test('adds', () => expect(1 + 1).toBe(2));\n");
  root.write("web/src/bad.test.ts",
             "import { expect, test } from 'vitest';\n"
             "test('breaks', () => expect(1 + 1).toBe(3));\n");
  fs::create_directory_symlink(vitest_modules(), root.path() / "web/node_modules");
  auto runs = run_impacted_tests(root.path(), {"web/src/sum.test.ts", "web/src/bad.test.ts"});
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].command,
            (root.path() / "web/node_modules/.bin/vitest").string() + " run src/sum.test.ts");
  EXPECT_EQ(runs[0].passed, true) << runs[0].output_tail;
  EXPECT_EQ(runs[1].passed, false);
  EXPECT_EQ(runs[1].exit_code, 1);
}

// Each recording tool writes its folder and arguments, one a line, to `record` beside the root.
struct Recorder {
  testing::TempDir tools;
  fs::path record = tools.path() / "record";
  std::string body() const {
    return "pwd > " + record.string() + "\nprintf '%s\\n' \"$@\" >> " + record.string() + "\n";
  }
  void tool(std::string_view name) const { write_script(tools, "bin/" + std::string(name), body()); }
  std::string read() const { return utils::read_file(record); }
};

TEST(RunnerCommands, EachToolGetsItsArgumentsInItsFolder) {
  Recorder recorder;
  for (const char* name : {"go", "cargo", "dotnet", "mvn", "bundle", "gradle"}) recorder.tool(name);
  PathScope path(recorder.tools.path() / "bin");
  struct Case {
    const char* file;
    std::vector<std::string> setup;  // files made in the root first
    std::string program;             // relative to the tool folder, or to the root with "@"
    std::string args;
  };
  const Case kCases[] = {
      {"pkg/store/store_test.go", {}, "go", "test\n./pkg/store\n"},
      {"main_test.go", {}, "go", "test\n./\n"},
      {"tests/api.rs", {}, "cargo", "test\n--test\napi\n"},
      {"src/lib.rs", {}, "cargo", "test\nlib\n"},
      {"Tests/CalcTests.cs", {}, "dotnet", "test\n--filter\nFullyQualifiedName~CalcTests\n"},
      {"src/FooTest.java", {"pom.xml"}, "mvn", "-q\ntest\n-Dtest=FooTest\n"},
      {"src/FooTest.kt", {"build.gradle.kts", "pom.xml"}, "gradle", "test\n--tests\n*FooTest\n"},
      {"src/FooTest.java", {"gradlew"}, "@gradlew", "test\n--tests\n*FooTest\n"},
      {"src/FooTest.java", {"mvnw"}, "@mvnw", "-q\ntest\n-Dtest=FooTest\n"},
      {"spec/a_spec.rb", {"Gemfile"}, "bundle", "exec\nrspec\nspec/a_spec.rb\n"},
      {"-x_spec.rb", {"Gemfile"}, "bundle", "exec\nrspec\n./-x_spec.rb\n"},
      {"tests/UserTest.php", {"vendor/bin/phpunit"}, "@vendor/bin/phpunit", "tests/UserTest.php\n"},
  };
  for (const Case& c : kCases) {
    testing::TempDir root;
    for (const std::string& file : c.setup) write_script(root, file, recorder.body());
    auto runs = run_impacted_tests(root.path(), {c.file});
    ASSERT_EQ(runs.size(), 1u);
    fs::path program = c.program.starts_with('@') ? root.path() / c.program.substr(1)
                                                  : recorder.tools.path() / "bin" / c.program;
    std::string args = text::replace_all(c.args, "\n", " ");
    args.pop_back();
    EXPECT_EQ(runs[0].command, program.string() + " " + args) << c.file;
    EXPECT_EQ(runs[0].passed, true) << c.file << ": " << runs[0].output_tail
                                    << runs[0].skipped_reason.value_or("");
    EXPECT_EQ(recorder.read(), root.path().string() + "\n" + c.args) << c.file;
  }
}

TEST(RunnerCommands, MissingToolsAndTheFileCapSkip) {
  Recorder recorder;
  recorder.tool("jest");  // on PATH, which JavaScript tests never use
  // The tools folder alone: a machine's own go, dotnet or mvn must not make a runner appear.
  zarn::testing::EnvOverride path("PATH", (recorder.tools.path() / "bin").string());
  testing::TempDir root;
  root.write("pom.xml", "");
  root.write("build.gradle", "");
  std::vector<std::string> files = {"a.test.ts", "FooTest.kt", "a.txt", "x_test.go",
                                    "b.rs",      "test_a.py",  "c.cs"};
  auto runs = run_impacted_tests(root.path(), files);
  ASSERT_EQ(runs.size(), 7u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(runs[i].skipped_reason, "no test runner detected for this file type/toolchain") << files[i];
    EXPECT_EQ(to_json(runs[i])["passed"], nullptr);
  }
  EXPECT_EQ(runs[5].skipped_reason, "file cap reached (run the remaining tests yourself)");
  EXPECT_EQ(runs[6].skipped_reason, "file cap reached (run the remaining tests yourself)");
  EXPECT_TRUE(run_impacted_tests(root.path(), {}).empty());
}

TEST(RunnerOutput, TailIsCutOnTheStartOfACharacter) {
  Recorder recorder;
  PathScope path(recorder.tools.path() / "bin");
  // 2999 bytes of "a", then "é" over bytes 2999-3000 (on standard error), then 1999 more: 5000 bytes, the cut
  // falls inside "é".
  write_script(
      recorder.tools, "bin/go",
      "head -c 2999 /dev/zero | tr '\\0' a; printf '\\303\\251' >&2; head -c 1999 /dev/zero | tr '\\0' b\n"
      "exit 3\n");
  testing::TempDir root;
  auto runs = run_impacted_tests(root.path(), {"x_test.go"});
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].exit_code, 3);
  EXPECT_EQ(runs[0].passed, false);
  EXPECT_THAT(runs[0].output_tail, StartsWith("\xc3\xa9"
                                              "bbb"));
  EXPECT_EQ(runs[0].output_tail.size(), 2001u);
}

TEST(RunnerOutput, DeathBySignalFailsWithoutAnExitCodeAndBadBytesAreReplaced) {
  Recorder recorder;
  PathScope path(recorder.tools.path() / "bin");
  write_script(recorder.tools, "bin/go", "printf 'dying \\377\\n'; kill -9 $$\n");
  testing::TempDir root;
  auto runs = run_impacted_tests(root.path(), {"x_test.go"});
  EXPECT_EQ(runs[0].passed, false);
  EXPECT_EQ(runs[0].exit_code, std::nullopt);
  EXPECT_EQ(runs[0].output_tail, "dying \xef\xbf\xbd\n");
}

}  // namespace
}  // namespace zarn::test_runner
