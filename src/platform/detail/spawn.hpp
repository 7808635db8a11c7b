#pragma once
// Inside the layer: the single posix_spawn call behind every way of starting a child, and waiting for one.

#include <optional>

#include "platform/process.hpp"

namespace zarn::platform::detail {

inline constexpr int kDevNull = -1;  // a standard stream of the child opened on /dev/null
inline constexpr int kInherit = -2;  // ours, as it is

enum class Grouping : unsigned char { ours, own_group, own_session };

struct SpawnSetup {
  int stdin_fd = kDevNull;  // or a descriptor of ours, which becomes the child's
  int stdout_fd = kDevNull;
  int stderr_fd = kDevNull;
  Grouping grouping = Grouping::own_group;
};

Pid spawn(const Command& command, const SpawnSetup& setup);

// The status, once `pid` (our child) has ended; none while it runs. Reaps it.
std::optional<int> try_reap(Pid pid);
// Whether `pid` (our child) has ended, without reaping it: its process group stays ours to kill.
bool has_ended(Pid pid);
// Blocks until `pid` ends. Reaps it.
int reap(Pid pid);

// A descriptor that polls readable once `pid` ends; empty where the kernel gives none.
Fd open_pidfd(Pid pid);

void fill_status(ProcessResult& result, int status);

// SIGKILL to the child's group when it has one, else to the child.
void kill_child(Pid pid, Grouping grouping);
// For clean-up: kills and reaps, and reports nothing.
void kill_and_reap(Pid pid, Grouping grouping) noexcept;

}  // namespace zarn::platform::detail
