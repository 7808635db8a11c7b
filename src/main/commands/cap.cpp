#include "main/commands/cap.hpp"

#include <fmt/core.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>

#include "base/text.hpp"

namespace zarn::main::commands {
namespace {

constexpr uint64_t kBytesPerToken = 4;
constexpr std::string_view kMarker =
    "[zarn: output capped here — {} more lines (~{} tokens) not shown. Narrow the command to see them: add a "
    "path, a tighter pattern, or `| sed -n 'A,Bp'` for a range.]";

// All of standard input; none when a read fails.
std::optional<std::string> read_standard_input() {
  std::string input;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
    if (got == 0) return input;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    input.append(buffer, static_cast<size_t>(got));
  }
}

size_t line_count(std::string_view text) {
  const auto ends = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
  return ends + (!text.empty() && text.back() != '\n' ? 1 : 0);
}

}  // namespace

std::string capped_output(std::string_view input, uint64_t tokens) {
  const uint64_t limit =
      tokens > std::numeric_limits<uint64_t>::max() / kBytesPerToken ? input.size() : tokens * kBytesPerToken;
  if (input.size() <= limit) return std::string(input);
  size_t cut = text::floor_char_boundary(input, static_cast<size_t>(limit));
  if (const size_t line_end = input.substr(0, cut).rfind('\n'); line_end != std::string_view::npos) {
    cut = line_end + 1;
  }
  const std::string_view dropped = input.substr(cut);
  return fmt::format(
      "{}\n{}\n", input.substr(0, cut),
      fmt::format(fmt::runtime(kMarker), line_count(dropped), dropped.size() / kBytesPerToken));
}

int cap(uint64_t tokens) {
  if (std::optional<std::string> input = read_standard_input()) {
    const std::string out = capped_output(*input, tokens);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace zarn::main::commands
