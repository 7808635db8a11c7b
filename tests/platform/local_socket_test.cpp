#include "platform/local_socket.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

#include "platform/line_reader.hpp"
#include "platform/process.hpp"
#include "support/sandbox.hpp"

namespace zarn::platform {
namespace {

using namespace std::chrono_literals;

// Answers each line with "echo: <line>" until the client hangs up.
void serve_one(const Fd& listener) {
  std::optional<Fd> conn = accept_connection(listener, deadline_after(5s));
  ASSERT_TRUE(conn);
  LineReader reader(conn->get());
  std::string line;
  while (reader.read_line(line, deadline_after(5s)) == LineReader::Status::ok) {
    write_line(conn->get(), "echo: " + line, deadline_after(5s));
  }
}

TEST(LocalSocket, TalksInLinesWithAPeerOfOurs) {
  testing::TempDir dir;
  fs::path path = dir.path() / "run" / "zarn.sock";
  Fd listener = listen_local(path);
  EXPECT_EQ(fs::status(path.parent_path()).permissions(), fs::perms::owner_all);
  std::jthread server([&] { serve_one(listener); });

  std::optional<Fd> client = connect_local(path, 2s);
  ASSERT_TRUE(client);
  write_line(client->get(), "ping");
  write_line(client->get(), std::string(1 << 20, 'x'));
  LineReader reader(client->get());
  std::string line;
  ASSERT_EQ(reader.read_line(line, deadline_after(5s)), LineReader::Status::ok);
  EXPECT_EQ(line, "echo: ping");
  ASSERT_EQ(reader.read_line(line, deadline_after(5s)), LineReader::Status::ok);
  EXPECT_EQ(line.size(), (1u << 20) + 6);
  client->reset();
}

TEST(LocalSocket, ReplacesOnlyADeadServersSocket) {
  testing::TempDir dir;
  fs::path path = dir.path() / "run" / "zarn.sock";
  {
    Fd live = listen_local(path);
    EXPECT_THROW(listen_local(path), Error);  // it answers
  }
  EXPECT_TRUE(fs::exists(path));  // left behind, as by a killed server
  EXPECT_FALSE(connect_local(path, 1s));
  Fd again = listen_local(path);
  EXPECT_TRUE(connect_local(path, 1s));

  dir.write("run/plain", "not a socket");
  EXPECT_THROW(listen_local(dir.path() / "run" / "plain"), Error);
  EXPECT_FALSE(connect_local(dir.path() / "none" / "zarn.sock", 1s));
  EXPECT_THROW(listen_local(dir.path() / "run" / std::string(120, 's')), Error);
}

TEST(LocalSocket, AcceptEndsAtTheDeadlineOrWhenWoken) {
  testing::TempDir dir;
  Fd listener = listen_local(dir.path() / "run" / "zarn.sock");
  auto start = Clock::now();
  EXPECT_FALSE(accept_connection(listener, deadline_after(50ms)));
  EXPECT_GE(Clock::now() - start, 50ms);

  Waker waker;
  std::jthread stopper([&] {
    std::this_thread::sleep_for(20ms);
    waker.wake();
  });
  EXPECT_FALSE(accept_connection(listener, std::nullopt, &waker));
}

TEST(TcpSocket, ConnectsOnLoopback) {
  Fd listener = listen_tcp("127.0.0.1", 0);
  uint16_t port = local_port(listener);
  ASSERT_NE(port, 0);
  std::jthread server([&] { serve_one(listener); });
  Fd client = connect_tcp("127.0.0.1", port, 2s);
  write_line(client.get(), "over tcp");
  LineReader reader(client.get());
  std::string line;
  ASSERT_EQ(reader.read_line(line, deadline_after(5s)), LineReader::Status::ok);
  EXPECT_EQ(line, "echo: over tcp");
  client.reset();
}

TEST(LineReader, SplitsLinesKeepsBytesAndHonoursDeadlines) {
  Pipe pipe = make_pipe();
  LineReader reader(pipe.read.get(), 16);
  std::string line;
  auto start = Clock::now();
  EXPECT_EQ(reader.read_line(line, deadline_after(50ms)), LineReader::Status::timed_out);
  EXPECT_GE(Clock::now() - start, 50ms);

  write_all(pipe.write.get(), "one\r\n\ntw");
  EXPECT_EQ(reader.read_line(line, deadline_after(1s)), LineReader::Status::ok);
  EXPECT_EQ(line, "one\r");
  EXPECT_EQ(reader.read_line(line, deadline_after(1s)), LineReader::Status::ok);
  EXPECT_EQ(line, "");
  EXPECT_EQ(reader.read_line(line, deadline_after(20ms)), LineReader::Status::timed_out);  // "tw" waits
  write_all(pipe.write.get(), "o\nHEAD4body-tail");
  EXPECT_EQ(reader.read_line(line), LineReader::Status::ok);
  EXPECT_EQ(line, "two");
  EXPECT_EQ(reader.read_exact(4, line), LineReader::Status::ok);
  EXPECT_EQ(line, "HEAD");
  EXPECT_EQ(reader.read_exact(5, line), LineReader::Status::ok);
  EXPECT_EQ(line, "4body");
  pipe.write.reset();
  EXPECT_EQ(reader.read_line(line), LineReader::Status::ok);  // a last line without "\n"
  EXPECT_EQ(line, "-tail");
  EXPECT_EQ(reader.read_line(line), LineReader::Status::end);
}

TEST(LineReader, RefusesAnOverlongLine) {
  Pipe pipe = make_pipe();
  LineReader reader(pipe.read.get(), 8);
  write_all(pipe.write.get(), "123456789\n");
  std::string line;
  EXPECT_THROW(reader.read_line(line), Error);
}

TEST(LineWriter, FailsOnAClosedReaderAndAtTheDeadline) {
  Pipe pipe = make_pipe();
  set_nonblocking(pipe.write.get());
  EXPECT_THROW(write_all(pipe.write.get(), std::string(1 << 20, 'x'), deadline_after(50ms)), Error);
  pipe.read.reset();
  EXPECT_THROW(write_line(pipe.write.get(), "to no one"), Error);  // EPIPE, not a death by SIGPIPE
}

}  // namespace
}  // namespace zarn::platform
