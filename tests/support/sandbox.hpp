#pragma once
// Temporary folders for tests, and the fake home every test process runs under.

#include <filesystem>
#include <string>
#include <string_view>

namespace zarn::testing {

namespace fs = std::filesystem;

// Points TMPDIR, for this process and every child it starts, at a new folder under the temporary folder
// it inherited, removed at exit: what a test makes and leaves behind stays in it. Call before anything
// else makes a temporary folder.
void enter_private_temp_root();

// Points ZARN_HOME, HOME and XDG_DATA_HOME at a new temporary folder and sets NO_COLOR.
void enter_sandbox_home();

// A temporary folder, removed with everything in it when the object goes.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const fs::path& path() const { return path_; }
  // Writes `content` to `relative`, making its folders.
  fs::path write(std::string_view relative, std::string_view content) const;
  std::string read(std::string_view relative) const;

private:
  fs::path path_;
};

}  // namespace zarn::testing
