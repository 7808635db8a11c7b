// The daemon's request lines, as a connection reads them: the input is what a client sends, cut into lines
// by the line reader and each answered over an empty index. Tools that run programs (git, test runners),
// write outside the index or walk the file system are left out: their parameters name real paths.
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "db/graph_db/graph_db.hpp"
#include "platform/fs.hpp"
#include "platform/line_reader.hpp"
#include "protocol/messages.hpp"
#include "socket_server/state.hpp"
#include "socket_server/wrapper.hpp"

using namespace zarn;
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLeftOut[] = {"index_incremental", "pr_impact",   "savings_ledger",
                                         "shield_scan",       "verify_done", "workspace_setup"};

struct Served {
  fs::path home;
  socket_server::ServerState state;
  socket_server::ConnectionState connection;
};

Served& served() {
  static Served* instance = [] {
    char pattern[] = "/tmp/zarn-fuzz-request-XXXXXX";
    auto* s = new Served{fs::path(mkdtemp(pattern)), {}, {}};
    setenv("HOME", s->home.c_str(), 1);
    const fs::path repo = s->home / "repo";
    fs::create_directories(repo);
    std::vector<socket_server::ServedRepo> repos{
        {"primary", repo, std::make_shared<db::GraphDb>(db::GraphDb::open(repo / ".zarn/index.db"))}};
    s->state = socket_server::new_server_state(
        std::make_shared<socket_server::Locked<std::vector<socket_server::ServedRepo>>>(std::move(repos)), 0,
        nullptr, std::nullopt);
    s->connection = socket_server::connection_state(s->state);
    std::atexit([] { fs::remove_all(served().home); });
    return s;
  }();
  return *instance;
}

bool left_out(std::string_view line) {
  try {
    const protocol::SocketMessage message = protocol::SocketMessage::deserialize(line);
    if (message.stream) return true;
    for (std::string_view tool : kLeftOut)
      if (message.tool == tool) return true;
  } catch (const std::exception&) {
    // not a request: the reply says so
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Served& s = served();
  const fs::path input = s.home / "input";
  std::ofstream(input, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  const int fd = open(input.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  try {
    platform::LineReader reader(fd, 1 << 20);
    std::string line;
    while (reader.read_line(line) == platform::LineReader::Status::ok) {
      if (line.ends_with('\r')) line.pop_back();
      if (line.find_first_not_of(" \t") == std::string::npos || left_out(line)) continue;
      const protocol::SocketReply reply = socket_server::handle_tool_call(s.connection, line);
      // Every reply is one line of JSON.
      const std::string text = protocol::reply_to_line(reply);
      if (text.find('\n') != std::string::npos || !json::try_parse(text)) std::abort();
    }
  } catch (const Error&) {
    // a line longer than the reader takes ends the connection
  }
  close(fd);
  socket_server::flush_bookkeeping();
  return 0;
}
