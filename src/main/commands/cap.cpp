#include "main/commands/cap.hpp"

#include <fmt/core.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>

#include "base/text.hpp"

namespace zarn::main::commands {
namespace {

constexpr uint64_t kBytesPerToken = 4;
constexpr size_t kChunk = 1 << 16;
constexpr std::string_view kMarker =
    "[zarn: output capped here — {} more lines (~{} tokens) not shown. Narrow the command to see them: add a "
    "path, a tighter pattern, or `| sed -n 'A,Bp'` for a range.]";

uint64_t byte_budget(uint64_t tokens) {
  return tokens > std::numeric_limits<uint64_t>::max() / kBytesPerToken ? std::numeric_limits<uint64_t>::max()
                                                                        : tokens * kBytesPerToken;
}

// Where a text longer than `limit` bytes is cut: at the limit, moved back to a character boundary, then to
// just after the last line end before it when there is one.
size_t cut_point(std::string_view head, uint64_t limit) {
  const size_t cut =
      text::floor_char_boundary(head, static_cast<size_t>(std::min<uint64_t>(limit, head.size())));
  const size_t line_end = head.substr(0, cut).rfind('\n');
  return line_end == std::string_view::npos ? cut : line_end + 1;
}

// What was dropped, counted as it streams by: lines (a last one without its line end counts) and bytes.
struct DroppedCount {
  uint64_t line_ends = 0;
  uint64_t bytes = 0;
  bool open_line = false;

  void add(std::string_view part) {
    if (part.empty()) return;
    line_ends += static_cast<uint64_t>(std::count(part.begin(), part.end(), '\n'));
    bytes += part.size();
    open_line = part.back() != '\n';
  }
  std::string marker() const {
    return fmt::format(fmt::runtime(kMarker), line_ends + (open_line ? 1 : 0), bytes / kBytesPerToken);
  }
};

// Reads up to `size` more bytes into `into`; false at the end of input, or on a read error (then `failed`).
bool read_some(std::string& into, size_t size, bool& failed) {
  const size_t at = into.size();
  into.resize(at + size);
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, into.data() + at, size);
    if (got < 0 && errno == EINTR) continue;
    into.resize(at + static_cast<size_t>(std::max<ssize_t>(got, 0)));
    failed = got < 0;
    return got > 0;
  }
}

void write_out(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
}

}  // namespace

std::string capped_output(std::string_view input, uint64_t tokens) {
  const uint64_t limit = byte_budget(tokens);
  if (input.size() <= limit) return std::string(input);
  const size_t cut = cut_point(input, limit);
  DroppedCount dropped;
  dropped.add(input.substr(cut));
  return fmt::format("{}\n{}\n", input.substr(0, cut), dropped.marker());
}

int cap(uint64_t tokens) {
  const uint64_t limit = byte_budget(tokens);
  // Hold at most the budget and one byte more: enough to know whether the input fits, and where to cut.
  std::string head;
  bool failed = false;
  bool more = true;
  while (more && head.size() <= limit) {
    // `limit + 1` would wrap for the largest budgets; the room left cannot.
    const uint64_t room = limit - head.size();
    more = read_some(head, room >= kChunk ? kChunk : static_cast<size_t>(room) + 1, failed);
  }
  if (failed) return 0;
  if (head.size() <= limit) {
    write_out(head);
    return 0;
  }
  const size_t cut = cut_point(head, limit);
  write_out(std::string_view(head).substr(0, cut));
  DroppedCount dropped;
  dropped.add(std::string_view(head).substr(cut));
  // The rest is drained, so that the command writing to us is never stopped by a full pipe.
  std::string rest;
  while (read_some(rest, kChunk, failed)) {
    dropped.add(rest);
    rest.clear();
  }
  write_out(fmt::format("\n{}\n", dropped.marker()));
  std::fflush(stdout);
  return 0;
}

}  // namespace zarn::main::commands
