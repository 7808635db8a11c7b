#include "platform/process_info.hpp"

#include <sys/socket.h>

#include <system_error>

#include "platform/detail/spawn.hpp"
#include "platform/fs.hpp"

namespace zarn::platform {

std::optional<ProcessResult> reap_if_ended(Pid pid) {
  if (pid <= 0) return std::nullopt;
  std::optional<int> status = detail::try_reap(pid);
  if (!status) return std::nullopt;
  ProcessResult result;
  detail::fill_status(result, *status);
  return result;
}

std::optional<std::vector<std::string>> process_arguments(Pid pid) {
  if (pid <= 0) return std::nullopt;
  std::optional<std::string> text = read_file("/proc/" + std::to_string(pid) + "/cmdline");
  if (!text || text->empty()) return std::nullopt;  // a zombie's is empty
  std::vector<std::string> arguments;
  size_t start = 0;
  while (start < text->size()) {
    size_t end = text->find('\0', start);
    if (end == std::string::npos) end = text->size();
    arguments.emplace_back(text->substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

std::optional<std::filesystem::path> process_working_folder(Pid pid) {
  if (pid <= 0) return std::nullopt;
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/cwd", ec);
  if (ec || !folder.is_absolute()) return std::nullopt;
  return folder;
}

std::optional<Pid> peer_pid(const Fd& socket) {
  ucred cred{};
  socklen_t size = sizeof cred;
  if (getsockopt(socket.get(), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0 || cred.pid <= 0)
    return std::nullopt;
  return cred.pid;
}

}  // namespace zarn::platform
