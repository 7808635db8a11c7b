#include "platform/user.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace zarn::platform {
namespace {

constexpr size_t kPasswordBufferStart = 1024;
constexpr size_t kPasswordBufferMax = 1 << 20;
// What the kernel appends to the link of a program whose file was unlinked or replaced.
constexpr std::string_view kDeletedSuffix = " (deleted)";

}  // namespace

std::optional<fs::path> password_file_home() {
  std::vector<char> buffer(kPasswordBufferStart);
  passwd entry{};
  passwd* found = nullptr;
  int rc = 0;
  while ((rc = getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found)) == ERANGE &&
         buffer.size() < kPasswordBufferMax) {
    buffer.resize(buffer.size() * 2);
  }
  if (rc != 0 || found == nullptr || found->pw_dir == nullptr || found->pw_dir[0] == '\0')
    return std::nullopt;
  return fs::path(found->pw_dir);
}

uid_t current_uid() {
  return getuid();
}

std::optional<fs::path> current_executable() {
  std::error_code ec;
  std::string target = fs::read_symlink("/proc/self/exe", ec).native();
  if (ec || target.empty()) return std::nullopt;
  if (std::string_view(target).ends_with(kDeletedSuffix))
    target.resize(target.size() - kDeletedSuffix.size());
  return fs::path(std::move(target));
}

}  // namespace zarn::platform
