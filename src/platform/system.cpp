#include "platform/system.hpp"

#include <malloc.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/fd.hpp"

namespace zarn::platform {
namespace {

constexpr uint64_t kBytesPerKiB = 1024;

thread_local unsigned share = 0;  // 0: none given

unsigned machine_processor_count() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<unsigned>(n);
  }
  unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

}  // namespace

unsigned processor_count() {
  return share > 0 ? share : machine_processor_count();
}

ProcessorShare::ProcessorShare(unsigned count) : previous_(share) {
  share = std::max(count, 1U);
}

ProcessorShare::~ProcessorShare() {
  share = previous_;
}

// A sanitizer build allocates with the sanitizer's own allocator, so glibc's
// arenas are never set up and trimming them reads through a null arena.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define ZARN_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define ZARN_SANITIZER_ALLOCATOR 1
#endif
#endif

void return_freed_memory() {
#if defined(__GLIBC__) && !defined(ZARN_SANITIZER_ALLOCATOR)
  malloc_trim(0);
#endif
}

void return_large_blocks_when_freed(size_t mapped_from) {
#if defined(__GLIBC__) && !defined(ZARN_SANITIZER_ALLOCATOR)
  // Set, the threshold stays where it is: by default glibc raises it after every large block freed, up to
  // 32 MB, and from then on keeps such blocks in the arenas, with the trim threshold raised to twice it.
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(mapped_from));
#else
  (void)mapped_from;
#endif
}

std::optional<MemoryInfo> memory_info() {
  std::ifstream meminfo("/proc/meminfo");
  std::optional<uint64_t> total, available;
  for (std::string line; std::getline(meminfo, line);) {  // "MemTotal:       16316412 kB"
    std::istringstream fields(line);
    std::string key;
    uint64_t kib = 0;
    if (!(fields >> key >> kib)) continue;
    if (key == "MemTotal:") total = kib * kBytesPerKiB;
    if (key == "MemAvailable:") available = kib * kBytesPerKiB;
  }
  if (!total || !available) return std::nullopt;
  return MemoryInfo{*total, *available};
}

std::optional<uint64_t> resident_bytes() {
  std::ifstream statm("/proc/self/statm");  // "total resident shared ..." in pages
  uint64_t total = 0, resident = 0;
  if (!(statm >> total >> resident)) return std::nullopt;
  const long page = sysconf(_SC_PAGESIZE);
  if (page <= 0) return std::nullopt;
  return resident * static_cast<uint64_t>(page);
}

int current_pid() {
  return getpid();
}

bool is_terminal(int fd) {
  return isatty(fd) == 1;
}

std::optional<size_t> terminal_columns(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return std::nullopt;
  return size.ws_col;
}

std::optional<std::string> get_env(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return value;
}

void ignore_sigpipe() {
  signal(SIGPIPE, SIG_IGN);
}

}  // namespace zarn::platform
