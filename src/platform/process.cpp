#include "platform/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/detail/spawn.hpp"
#include "platform/detail/wait.hpp"

namespace zarn::platform {
namespace {

using namespace std::chrono_literals;
using detail::Grouping;

// After the child ends, how long a descendant that escaped its group may keep our pipes open.
constexpr auto kLingerAfterExit = 200ms;
// Without a pidfd (an old kernel, or a sandbox that forbids it), how often to look for the child's end.
constexpr auto kReapInterval = 20ms;
constexpr size_t kChunk = 64 * 1024;

struct Sink {
  Fd fd;
  std::string* text = nullptr;
};

// Reads what is there. False at end of input.
bool drain(Sink& sink, size_t limit, bool& truncated) {
  char buffer[kChunk];
  for (;;) {
    ssize_t n = read(sink.fd.get(), buffer, sizeof buffer);
    if (n > 0) {
      size_t keep = std::min(static_cast<size_t>(n), limit - std::min(limit, sink.text->size()));
      sink.text->append(buffer, keep);
      truncated = truncated || keep < static_cast<size_t>(n);
      continue;
    }
    if (n == 0) return false;
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return true;
    throw system_error("cannot read a child's output", errno);
  }
}

// Writes what the pipe takes. False once all is written or the child closed its end.
bool feed(const Fd& fd, std::string_view input, size_t& written) {
  detail::SigpipeGuard guard;
  while (written < input.size()) {
    ssize_t n = write(fd.get(), input.data() + written, std::min(input.size() - written, kChunk));
    if (n >= 0) {
      written += static_cast<size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN) return true;
    if (errno == EPIPE) return false;
    throw system_error("cannot write a child's input", errno);
  }
  return false;
}

// Captures output and feeds input until the child has ended and its pipes are closed (or linger past its
// end).
class Conversation {
public:
  Conversation(Pid pid, Grouping grouping, const RunOptions& options, ProcessResult& result)
      : pid_(pid), grouping_(grouping), options_(options), result_(result), pidfd_(detail::open_pidfd(pid)) {}

  void add_output(Fd fd, std::string* text) {
    set_nonblocking(fd.get());
    sinks_.push_back(Sink{std::move(fd), text});
  }
  void set_input(Fd fd) {
    set_nonblocking(fd.get());
    input_ = std::move(fd);
  }

  void run() {
    Deadline deadline = deadline_after(options_.timeout);
    Deadline linger;
    std::optional<int> status;
    while (!status || (!sinks_.empty() && Clock::now() < *linger)) {
      Deadline wake = status ? linger : deadline;
      if (!status && !pidfd_) {
        wake = std::min(deadline.value_or(Clock::time_point::max()), Clock::now() + kReapInterval);
      }
      poll_once(wake, !status);
      if (!status && deadline && Clock::now() >= *deadline) {
        detail::kill_child(pid_, grouping_);
        result_.timed_out = true;
        deadline.reset();  // from now on, wait for it to die
      }
      if (!status && options_.kill_group_at_end && grouping_ == Grouping::own_group &&
          detail::has_ended(pid_)) {
        detail::kill_child(pid_, grouping_);
      }
      if (!status && (status = detail::try_reap(pid_))) linger = Clock::now() + kLingerAfterExit;
    }
    for (auto& sink : sinks_) drain(sink, options_.output_limit, result_.output_truncated);
    detail::fill_status(result_, *status);
  }

private:
  void poll_once(const Deadline& wake, bool child_running) {
    std::vector<pollfd> fds;
    for (auto& sink : sinks_) fds.push_back({sink.fd.get(), POLLIN, 0});
    if (input_) fds.push_back({input_.get(), POLLOUT, 0});
    if (pidfd_ && child_running) fds.push_back({pidfd_.get(), POLLIN, 0});
    if (poll(fds.data(), fds.size(), detail::poll_timeout(wake)) < 0) {
      if (errno == EINTR) return;
      throw system_error("poll failed", errno);
    }
    size_t i = 0;
    std::erase_if(sinks_, [&](Sink& sink) {
      bool ready = fds[i++].revents != 0;
      return ready && !drain(sink, options_.output_limit, result_.output_truncated);
    });
    if (input_ && fds[i].revents != 0 && !feed(input_, *options_.input, written_)) input_.reset();
  }

  Pid pid_;
  Grouping grouping_;
  const RunOptions& options_;
  ProcessResult& result_;
  Fd pidfd_;
  std::vector<Sink> sinks_;
  Fd input_;
  size_t written_ = 0;
};

}  // namespace

std::string ProcessResult::status_text() const {
  if (timed_out) return "timed out";
  if (exit_code) return "exited with " + std::to_string(*exit_code);
  if (signal) return "was killed by signal " + std::to_string(*signal);
  return "did not end";
}

ProcessResult run(const Command& command, const RunOptions& options) {
  detail::SpawnSetup setup;
  setup.grouping = options.inherit_stdin ? Grouping::ours : Grouping::own_group;
  std::optional<Pipe> in, out, err;
  if (options.inherit_stdin) {
    setup.stdin_fd = detail::kInherit;
  } else if (options.input) {
    in = make_pipe();
    setup.stdin_fd = in->read.get();
  }
  auto output = [](Output to, std::optional<Pipe>& pipe, int& fd) {
    if (to == Output::inherit) fd = detail::kInherit;
    if (to != Output::capture) return;
    pipe = make_pipe();
    fd = pipe->write.get();
  };
  if (options.output_fd >= 0) {
    setup.stdout_fd = setup.stderr_fd = options.output_fd;
  } else {
    output(options.stdout_to, out, setup.stdout_fd);
    output(options.stderr_to, err, setup.stderr_fd);
  }

  Pid pid = detail::spawn(command, setup);
  ProcessResult result;
  Conversation talk(pid, setup.grouping, options, result);
  if (in) {
    in->read.reset();
    talk.set_input(std::move(in->write));
  }
  if (out) {
    out->write.reset();
    talk.add_output(std::move(out->read), &result.out);
  }
  if (err) {
    err->write.reset();
    talk.add_output(std::move(err->read), &result.err);
  }
  try {
    talk.run();
  } catch (...) {
    detail::kill_and_reap(pid, setup.grouping);
    throw;
  }
  return result;
}

}  // namespace zarn::platform
