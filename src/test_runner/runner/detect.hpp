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
  // Set when the tool is there but cannot start in this repository: why, with its own telling error lines.
  std::optional<std::string> cannot_start;
};

// The test tool for `file` (relative to `root`, "/" separators), or none when no row of the runner table
// fits or its program is missing.
std::optional<RunSpec> detect_runner(const fs::path& root, std::string_view file);

// The first `<folder>/<name>` that is a regular file, for the folders of PATH in order.
std::optional<std::string> find_on_path(std::string_view name);

// Where a package manager puts a project's tool: `<folder>/node_modules/.bin/<name>`.
fs::path node_bin(const fs::path& folder, std::string_view name);

// What `python -m pytest --version` says from the repository root, asked once per interpreter, root and
// process: whether pytest is installed and, when it is but cannot start there (a conftest that cannot be
// imported, a bad configuration), the telling lines of its error output.
struct PytestProbe {
  bool installed = false;
  std::optional<std::string> error;
};
PytestProbe probe_pytest(const std::string& python, const fs::path& root);

// The lines of a tool's error output that tell what went wrong: the last three distinct ones that name an
// error ("ImportError: …", pytest's "E   …"), else the last three lines; joined with " | ".
std::string telling_lines(std::string_view output);

// "test", "--test", stem for a file below a "tests/" folder (an integration test target); else "test", stem.
std::vector<std::string> cargo_test_args(std::string_view file, const std::string& stem);

}  // namespace zarn::test_runner
