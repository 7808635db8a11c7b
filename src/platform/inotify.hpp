#pragma once
// A thin owner of an inotify instance: watches, and events read with a timeout. The watcher that turns
// events into index updates is built on it elsewhere. One thread reads; any thread may call `wake` to end
// a wait early, and add or remove watches.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/fd.hpp"
#include "platform/waker.hpp"

namespace zarn::platform {

namespace fs = std::filesystem;

// The kernel's event bits, named here so that callers need not include its header.
namespace watch {
inline constexpr uint32_t kModify = 0x00000002;
inline constexpr uint32_t kAttrib = 0x00000004;
inline constexpr uint32_t kCloseWrite = 0x00000008;
inline constexpr uint32_t kMovedFrom = 0x00000040;
inline constexpr uint32_t kMovedTo = 0x00000080;
inline constexpr uint32_t kCreate = 0x00000100;
inline constexpr uint32_t kDelete = 0x00000200;
inline constexpr uint32_t kDeleteSelf = 0x00000400;
inline constexpr uint32_t kMoveSelf = 0x00000800;
inline constexpr uint32_t kOverflow = 0x00004000;  // events were lost: rescan
inline constexpr uint32_t kIgnored = 0x00008000;   // the watch is gone
inline constexpr uint32_t kIsFolder = 0x40000000;
inline constexpr uint32_t kOnlyFolder = 0x01000000;
inline constexpr uint32_t kDontFollow = 0x02000000;
}  // namespace watch

struct WatchEvent {
  int watch = -1;  // -1 for an overflow
  uint32_t mask = 0;
  uint32_t cookie = 0;  // pairs a move's two halves
  std::string name;     // within the watched folder; empty for the folder itself
};

class Inotify {
public:
  Inotify();

  // A watch descriptor; the same one again for a path already watched.
  int add_watch(const fs::path& path, uint32_t mask);
  void remove_watch(int watch);

  // What has come, waiting up to `timeout` (for ever when none). Empty when the wait ran out or was woken.
  std::vector<WatchEvent> read_events(std::optional<std::chrono::milliseconds> timeout);
  void wake() { waker_.wake(); }

private:
  Fd fd_;
  Waker waker_;
};

}  // namespace zarn::platform
