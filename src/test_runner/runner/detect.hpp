#pragma once
// Which of the project's own test tools runs one test file, and how: jest or vitest from `node_modules`,
// pytest, go, cargo, gradle, maven, dotnet, rspec or phpunit, chosen by the file's extension and what the
// repository holds. Reads only metadata, but for the one pytest probe per interpreter. Any thread may call.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::test_runner {

namespace fs = std::filesystem;

struct RunSpec {
  std::string program;  // a path
  std::vector<std::string> args;
  fs::path cwd;
};

// The test tool for `file` (relative to `root`, "/" separators), or none when no row of the runner table
// fits or its program is missing.
std::optional<RunSpec> detect_runner(const fs::path& root, std::string_view file);

// The first `<folder>/<name>` that is a regular file, for the folders of PATH in order.
std::optional<std::string> find_on_path(std::string_view name);

// Where a package manager puts a project's tool: `<folder>/node_modules/.bin/<name>`.
fs::path node_bin(const fs::path& folder, std::string_view name);

// Whether `python -m pytest --version` exits 0 for this interpreter; asked once per interpreter and process.
bool pytest_available(const std::string& python);

// "test", "--test", stem for a file below a "tests/" folder (an integration test target); else "test", stem.
std::vector<std::string> cargo_test_args(std::string_view file, const std::string& stem);

}  // namespace zarn::test_runner
