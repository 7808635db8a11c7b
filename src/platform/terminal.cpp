#include "platform/terminal.hpp"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "platform/fd.hpp"

namespace zarn::platform {
namespace {

// The signals that end a process and can be caught.
constexpr std::array kEndingSignals{SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// What the handler needs, kept where it can reach it without locks: one raw terminal exists at a time.
struct Saved {
  int input = -1;
  int output = -1;
  termios settings{};
  std::string_view restore_text;
  std::array<struct sigaction, kEndingSignals.size()> handlers{};
};
constinit Saved saved;
volatile sig_atomic_t restored = 1;

// Async-signal-safe: only `tcsetattr` and `write`.
void restore_terminal() {
  if (restored) return;
  restored = 1;
  tcsetattr(saved.input, TCSANOW, &saved.settings);
  const char* text = saved.restore_text.data();
  size_t left = saved.restore_text.size();
  while (left > 0) {
    const ssize_t n = ::write(saved.output, text, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text += n;
    left -= static_cast<size_t>(n);
  }
}

void on_ending_signal(int signal) {
  const int err = errno;
  restore_terminal();
  errno = err;
  // The handler was installed to run once: the signal now ends the process as it would have.
  raise(signal);
}

// Only where the signal would end the process: one that is ignored or handled elsewhere stays as it is.
void catch_ending_signals() {
  struct sigaction action {};
  action.sa_handler = on_ending_signal;
  action.sa_flags = SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < kEndingSignals.size(); ++i) {
    sigaction(kEndingSignals[i], nullptr, &saved.handlers[i]);
    if (saved.handlers[i].sa_handler == SIG_DFL) sigaction(kEndingSignals[i], &action, nullptr);
  }
}

void release_ending_signals() {
  for (size_t i = 0; i < kEndingSignals.size(); ++i)
    sigaction(kEndingSignals[i], &saved.handlers[i], nullptr);
}

}  // namespace

RawTerminal::RawTerminal(int input, int output, std::string_view restore_text)
    : input_(input), output_(output) {
  if (isatty(input) != 1 || isatty(output) != 1) throw Error("not a terminal");
  termios settings{};
  if (tcgetattr(input, &settings) != 0) throw system_error("cannot read the terminal's settings", errno);
  saved.input = input;
  saved.output = output;
  saved.settings = settings;
  saved.restore_text = restore_text;

  catch_ending_signals();

  settings.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
  settings.c_iflag &= ~static_cast<tcflag_t>(IXON | ICRNL);
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  restored = 0;
  if (tcsetattr(input, TCSANOW, &settings) != 0) {
    const int err = errno;
    restore_terminal();
    release_ending_signals();
    throw system_error("cannot put the terminal into raw mode", err);
  }
}

RawTerminal::~RawTerminal() {
  restore_terminal();
  release_ending_signals();
}

std::optional<unsigned char> RawTerminal::read_byte(std::optional<std::chrono::milliseconds> wait) {
  const Deadline deadline = deadline_after(wait);
  for (;;) {
    int timeout = -1;
    if (deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
      timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
    }
    pollfd watched{.fd = input_, .events = POLLIN, .revents = 0};
    const int ready = ::poll(&watched, 1, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) throw system_error("cannot wait for the terminal", errno);
    if (ready == 0) return std::nullopt;
    unsigned char byte = 0;
    const ssize_t n = ::read(input_, &byte, 1);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n < 0) throw system_error("cannot read the terminal", errno);
    if (n == 0) throw Error("the terminal closed");
    return byte;
  }
}

void RawTerminal::write(std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(output_, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw system_error("cannot write to the terminal", errno);
    text.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace zarn::platform
