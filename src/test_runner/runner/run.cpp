#include <fmt/format.h>

#include <atomic>

#include "base/json.hpp"
#include "base/text.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "test_runner/discovery.hpp"
#include "test_runner/runner/detect.hpp"
#include "test_runner/runner/test_run.hpp"

namespace zarn::test_runner {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr unsigned kLogFileMode = 0600;  // test output may hold anything the tests print
constexpr std::string_view kFileCapReached = "file cap reached (run the remaining tests yourself)";
constexpr std::string_view kBudgetExhausted = "time budget exhausted (run this test yourself)";
constexpr std::string_view kNoRunner = "no test runner detected for this file type/toolchain";

std::atomic<uint64_t> log_counter{0};

TestRun skipped(const std::string& file, std::string reason) {
  return TestRun{.file = file, .skipped_reason = std::move(reason)};
}

// The last `kOutputTailBytes` of the log, from the start of a character. Output that is not UTF-8 is
// decoded lossily, so that a tool printing raw bytes still shows what it said.
std::string output_tail(const fs::path& log) {
  std::string text;
  try {
    text = text::to_valid_utf8(platform::read_file(log).value_or(""));
  } catch (const std::exception&) {
  }
  size_t from =
      text.size() > kOutputTailBytes ? text::floor_char_boundary(text, text.size() - kOutputTailBytes) : 0;
  return text.substr(from);
}

TestRun run_one(const std::string& file, const RunSpec& spec, milliseconds timeout) {
  Clock::time_point start = Clock::now();
  TestRun run{.file = file, .command = spec.program};
  for (const std::string& arg : spec.args) run.command += " " + arg;

  fs::path log;
  platform::Fd log_fd;
  try {
    log = fs::temp_directory_path() /
          fmt::format("zarn-testrun-{}-{}.log", platform::current_pid(), log_counter.fetch_add(1));
    log_fd = platform::create_new_file(log, kLogFileMode);
  } catch (const std::exception& e) {
    return skipped(file, fmt::format("temp file for output failed: {}", e.what()));
  }

  platform::Command command{.cwd = spec.cwd, .set_env = {{"CI", "1"}}};
  command.argv.push_back(spec.program);
  command.argv.insert(command.argv.end(), spec.args.begin(), spec.args.end());
  platform::RunOptions options{.timeout = timeout, .output_fd = log_fd.get(), .kill_group_at_end = true};
  platform::ProcessResult result;
  try {
    result = platform::run(command, options);
  } catch (const std::exception& e) {
    std::error_code ignored;
    fs::remove(log, ignored);
    return skipped(file, fmt::format("failed to spawn `{}`: {}", run.command, e.what()));
  }
  run.duration_ms =
      static_cast<uint64_t>(std::chrono::duration_cast<milliseconds>(Clock::now() - start).count());
  log_fd.reset();
  run.output_tail = output_tail(log);
  std::error_code ignored;
  fs::remove(log, ignored);

  run.passed = result.success();
  if (result.timed_out) {
    auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout).count();
    run.output_tail =
        fmt::format("TIMEOUT after {}s (killed). Partial output:\n{}", seconds, run.output_tail);
  } else {
    run.exit_code = result.exit_code;
  }
  return run;
}

}  // namespace

OrderedJson to_json(const TestRun& run) {
  return OrderedJson{
      {"file", run.file},
      {"command", run.command},
      {"passed", run.passed ? OrderedJson(*run.passed) : OrderedJson(nullptr)},
      {"exit_code", run.exit_code ? OrderedJson(*run.exit_code) : OrderedJson(nullptr)},
      {"output_tail", run.output_tail},
      {"skipped_reason", run.skipped_reason ? OrderedJson(*run.skipped_reason) : OrderedJson(nullptr)},
      {"duration_ms", run.duration_ms}};
}

std::vector<TestRun> run_impacted_tests(const fs::path& root, const std::vector<std::string>& files,
                                        const RunLimits& limits) {
  Clock::time_point begin = Clock::now();
  std::vector<TestRun> runs;
  for (size_t i = 0; i < files.size(); ++i) {
    const std::string& file = files[i];
    if (i >= limits.max_files) {
      runs.push_back(skipped(file, std::string(kFileCapReached)));
      continue;
    }
    auto remaining = limits.budget - std::chrono::duration_cast<milliseconds>(Clock::now() - begin);
    if (remaining < limits.min_to_start) {
      runs.push_back(skipped(file, std::string(kBudgetExhausted)));
      continue;
    }
    std::optional<RunSpec> spec = detect_runner(root, file);
    if (!spec) {
      runs.push_back(skipped(file, std::string(kNoRunner)));
      continue;
    }
    if (spec->cannot_start) {
      runs.push_back(skipped(file, *spec->cannot_start));
      continue;
    }
    runs.push_back(run_one(file, *spec, std::min(remaining, limits.per_file)));
  }
  return runs;
}

}  // namespace zarn::test_runner
