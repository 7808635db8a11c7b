#pragma once
// One round of a conversation with a child over its two pipes: in a single poll, write what its input will
// take and read what its output holds, so that a child blocked on writing to us can never stall our write
// to it. Both descriptors must be non-blocking. The caller loops, keeping what is left to write and the
// bytes read; one thread at a time.

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/fd.hpp"

namespace zarn::platform {

struct ExchangeResult {
  size_t written = 0;         // bytes of `out` taken by the child's input
  bool input_closed = false;  // the child closed its input: nothing more can be written
  bool output_ended = false;  // end of its output: nothing more will come
  bool timed_out = false;     // neither side could move before the deadline
};

// Waits until one side can move or the deadline passes, then moves what it can. `write_fd` of -1, or an
// empty `out`, writes nothing; `read_fd` of -1 reads nothing. Read bytes are appended to `in`. Throws when
// a read, a write or the poll fails for another reason than the peer having gone.
ExchangeResult exchange(int write_fd, std::string_view out, int read_fd, std::string& in,
                        const Deadline& deadline);

}  // namespace zarn::platform
