#include "platform/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zarn::platform {

std::optional<RegularFile> RegularFile::open(const fs::path& path) {
  // Without blocking, so that a pipe planted under the name cannot hang us before it is refused.
  Fd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOENT || errno == ENOTDIR) return std::nullopt;
    throw system_error("cannot open " + path.native(), errno);
  }
  struct stat st {};
  if (fstat(fd.get(), &st) != 0) throw system_error("cannot read the metadata of " + path.native(), errno);
  if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))
    throw Error::format(
        "refusing {}: it is a pipe or a socket, not a file, and reading it could wait for ever",
        path.native());
  if (!S_ISREG(st.st_mode))
    throw Error::format("refusing {}: it is not a regular file, and reading it might never end",
                        path.native());
  return RegularFile(std::move(fd), path, static_cast<uint64_t>(st.st_size));
}

std::string RegularFile::read_at(uint64_t offset, size_t length) const {
  std::string bytes(length, '\0');
  size_t done = 0;
  while (done < length) {
    ssize_t n = pread(fd_.get(), bytes.data() + done, length - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw system_error("cannot read " + path_.native(), errno);
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return bytes;
}

}  // namespace zarn::platform
