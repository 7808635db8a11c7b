#include "platform/terminal.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "base/error.hpp"
#include "platform/fd.hpp"

namespace zarn::platform {
namespace {

using namespace std::chrono_literals;

struct Pty {
  Pty() {
    int master_fd = -1;
    int slave_fd = -1;
    EXPECT_EQ(openpty(&master_fd, &slave_fd, nullptr, nullptr, nullptr), 0);
    master = Fd(master_fd);
    slave = Fd(slave_fd);
  }
  termios settings() const {
    termios now{};
    EXPECT_EQ(tcgetattr(slave.get(), &now), 0);
    return now;
  }
  std::string drain() const {
    std::string out;
    char buffer[256];
    fcntl(master.get(), F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = read(master.get(), buffer, sizeof buffer)) > 0;) out.append(buffer, size_t(n));
    return out;
  }
  Fd master;
  Fd slave;
};

TEST(RawTerminal, TakesSingleKeysAndPutsTheTerminalBack) {
  Pty pty;
  const termios before = pty.settings();
  {
    RawTerminal terminal(pty.slave.get(), pty.slave.get(), "<restored>");
    const termios raw = pty.settings();
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG), 0u);
    ASSERT_EQ(write(pty.master.get(), "j\r", 2), 2);
    EXPECT_EQ(terminal.read_byte(), 'j');
    EXPECT_EQ(terminal.read_byte(1s), '\r');  // not turned into a line feed
    EXPECT_EQ(terminal.read_byte(20ms), std::nullopt);
    terminal.write("menu");
  }
  const termios after = pty.settings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(pty.drain(), "menu<restored>");
}

TEST(RawTerminal, RefusesWhatIsNoTerminal) {
  const Pipe pipe = make_pipe();
  Pty pty;
  EXPECT_THROW(RawTerminal(pipe.read.get(), pty.slave.get(), ""), Error);
  EXPECT_THROW(RawTerminal(pty.slave.get(), pipe.write.get(), ""), Error);
}

}  // namespace
}  // namespace zarn::platform
