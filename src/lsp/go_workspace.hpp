#pragma once
// How the Go server is started so that it loads the repository as the go command builds it. It loads one
// module per workspace folder, so each module holding the repository's Go files (the nearest go.mod above
// them; testdata and vendor folders, which the go command never builds as the repository's own, are left
// out) is a folder of its own; a repository without a go.mod is one folder, its root. A checkout of the Go
// tree itself holds the module `std`, whose packages the go command takes from GOROOT: the server's GOROOT
// is then a scratch folder whose `src` is that checkout and whose `pkg` is the installed toolchain's, so
// that `fmt` and `sync` are the checkout's files rather than the installed library's outside it.

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zarn::lsp {

namespace fs = std::filesystem;

// The folder of each module holding one of `files` (absolute, below `root`), sorted; `root` alone when
// none of them lies in a module.
std::vector<fs::path> go_module_folders(const fs::path& root, const std::vector<fs::path>& files);

// A GOROOT made for the server while it runs: removed, never what it points at, when dropped.
class ScratchGoroot {
public:
  // For the module folders: one when a folder declares `std`, else none. `installed` is the toolchain's
  // GOROOT, whose `pkg` holds the compiler the go command runs for cgo files.
  static std::optional<ScratchGoroot> make(const std::vector<fs::path>& folders, const fs::path& installed);
  ScratchGoroot(ScratchGoroot&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  // The folder held before goes with `other`.
  ScratchGoroot& operator=(ScratchGoroot&& other) noexcept {
    std::swap(path_, other.path_);
    return *this;
  }
  ~ScratchGoroot();
  const fs::path& path() const { return path_; }

private:
  explicit ScratchGoroot(fs::path path) : path_(std::move(path)) {}
  fs::path path_;
};

// The installed toolchain's GOROOT: `go env GOROOT`; none when no go command answers.
std::optional<fs::path> installed_goroot();

}  // namespace zarn::lsp
