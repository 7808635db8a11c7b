#include "support/sandbox.hpp"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zarn::testing {
namespace {

fs::path make_temp_dir() {
  std::string pattern = (fs::temp_directory_path() / "zarn-test-XXXXXX").string();
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return fs::canonical(pattern);
}

}  // namespace

void enter_private_temp_root() {
  static TempDir root;
  setenv("TMPDIR", root.path().c_str(), 1);
}

void enter_sandbox_home() {
  static TempDir home;
  setenv("ZARN_HOME", home.path().c_str(), 1);
  setenv("HOME", home.path().c_str(), 1);
  setenv("XDG_DATA_HOME", (home.path() / ".local/share").c_str(), 1);
  setenv("NO_COLOR", "1", 1);
  // A test run from a git hook inherits the variables that point git at the outer repository; the tests'
  // own repositories must never see them.
  for (const char* name : {"GIT_DIR", "GIT_WORK_TREE", "GIT_INDEX_FILE", "GIT_OBJECT_DIRECTORY",
                           "GIT_ALTERNATE_OBJECT_DIRECTORIES", "GIT_COMMON_DIR", "GIT_PREFIX"})
    unsetenv(name);
  // Nor the workspace that an agent host running the suite names: each test names its own.
  unsetenv("ZARN_WORKSPACE");
  unsetenv("CLAUDE_PROJECT_DIR");
  unsetenv("ZARN_LOG");
  unsetenv("ZARN_LOG_LEVEL");
  unsetenv("ZARN_LOG_FORMAT");
}

TempDir::TempDir() : path_(make_temp_dir()) {}

TempDir::~TempDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

fs::path TempDir::write(std::string_view relative, std::string_view content) const {
  fs::path target = path_ / relative;
  fs::create_directories(target.parent_path());
  std::ofstream(target, std::ios::binary) << content;
  return target;
}

std::string TempDir::read(std::string_view relative) const {
  std::ifstream in(path_ / relative, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace zarn::testing
