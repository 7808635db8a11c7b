#pragma once
// Facts about the machine and this process, and the environment. Any thread may read; the environment and
// signal dispositions change only at start-up (or in a test), before other threads run.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarn::platform {

// The processors this process may run on (its affinity), at least 1; on a thread that holds a
// `ProcessorShare`, that share.
unsigned processor_count();

// Gives the calling thread a share of the processors for as long as it lives, for work that runs beside its
// siblings: each repository of a bulk index parallelises over its share instead of over every core. Shares
// nest; the innermost holds. Not carried over to threads the holder starts.
class ProcessorShare {
public:
  explicit ProcessorShare(unsigned count);
  ~ProcessorShare();
  ProcessorShare(const ProcessorShare&) = delete;
  ProcessorShare& operator=(const ProcessorShare&) = delete;

private:
  unsigned previous_;
};

struct MemoryInfo {
  uint64_t total_bytes = 0;
  uint64_t available_bytes = 0;  // what can be used without swapping
};
// None where the kernel does not tell.
std::optional<MemoryInfo> memory_info();
// The memory of this process that is resident now, in bytes; none where the kernel does not tell.
std::optional<uint64_t> resident_bytes();

// Hands the heap's free pages back to the system. The allocator keeps what a burst freed, in every thread's
// arena, so a long-running process calls this once the burst is over.
void return_freed_memory();
// For a long-running process whose requests build large transient buffers among long-lived small objects:
// blocks of at least `mapped_from` bytes get pages of their own, handed back as soon as they are freed,
// instead of staying in the arenas until the next trim. Call before the threads start.
void return_large_blocks_when_freed(size_t mapped_from);

int current_pid();

std::optional<std::string> get_env(const std::string& name);

// The descriptor is a terminal (for progress shown only to a person).
bool is_terminal(int fd);
// The width in columns of the terminal at `fd`; none when it is no terminal or reports no width.
std::optional<size_t> terminal_columns(int fd);

// A write to a closed pipe or socket then fails with EPIPE instead of killing the process.
void ignore_sigpipe();

}  // namespace zarn::platform
