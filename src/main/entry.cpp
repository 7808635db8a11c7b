// The process entry: hand the arguments to the dispatcher and turn its result into the exit status.

#include <cstdio>
#include <string_view>
#include <vector>

#include "db/sqlite/connection.hpp"
#include "main/dispatch.hpp"
#include "platform/system.hpp"

int main(int argc, char** argv) {
  zarn::db::skip_memory_statistics();  // before SQLite's first use
  zarn::platform::ignore_sigpipe();    // a closed reader is a write error, not a death
  std::vector<std::string_view> args(argv + 1, argv + argc);
  int status = zarn::main::dispatch(args);
  std::fflush(stdout);
  return status;
}
