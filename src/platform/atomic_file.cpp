#include "platform/atomic_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/error.hpp"

namespace zarn::platform {
namespace {

// Closes the descriptor and removes the temporary file unless the write went through.
class TempFile {
public:
  explicit TempFile(std::string pattern) : path_(std::move(pattern)) {
    fd_ = mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0) throw failure("cannot create a temporary file beside it");
  }
  ~TempFile() {
    if (fd_ >= 0) close(fd_);
    if (!committed_) unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  void write_all(std::string_view content, mode_t mode) {
    if (fchmod(fd_, mode) != 0) throw failure("cannot set its mode");
    while (!content.empty()) {
      ssize_t n = ::write(fd_, content.data(), content.size());
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw failure("cannot write it");
      content.remove_prefix(static_cast<size_t>(n));
    }
    if (fsync(fd_) != 0) throw failure("cannot flush it");
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) throw failure("cannot close it");
  }

  void rename_to(const fs::path& target) {
    if (rename(path_.c_str(), target.c_str()) != 0) throw failure("cannot rename the temporary file over it");
    committed_ = true;
  }

  static Error failure(std::string_view what) { return Error::format("{}: {}", what, std::strerror(errno)); }

private:
  std::string path_;
  int fd_ = -1;
  bool committed_ = false;
};

void sync_folder(const fs::path& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) throw TempFile::failure("cannot open its folder");
  int rc = fsync(fd);
  int saved = errno;
  close(fd);
  errno = saved;
  if (rc != 0) throw TempFile::failure("cannot flush its folder");
}

}  // namespace

void write_file_atomic(const fs::path& target, std::string_view content, mode_t mode) {
  with_context(fmt::format("cannot write {}", target.native()), [&] {
    fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    TempFile temp((folder / (target.filename().native() + ".tmp-XXXXXX")).native());
    temp.write_all(content, mode);
    temp.rename_to(target);
    sync_folder(folder);
  });
}

}  // namespace zarn::platform
