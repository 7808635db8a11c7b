#include "main/dispatch.hpp"

#include <cstdio>
#include <string>

#include "base/error.hpp"

namespace zarn::main {

int dispatch(std::span<const std::string_view> args) {
  if (args.size() == 1 && args[0] == "--version") {
    std::fputs("zarn-core " ZARN_VERSION "\n", stdout);
    return 0;
  }
  std::fputs("error: the command line is not built yet\n", stderr);
  return 2;
}

}  // namespace zarn::main
