#include "utils/read_file.hpp"

#include "base/error.hpp"
#include "base/text.hpp"
#include "platform/fs.hpp"

namespace zarn::utils {

std::string read_file(const fs::path& path) {
  auto bytes = platform::read_regular_file(path);
  if (!bytes) throw Error::format("cannot read {}: No such file or directory", path.native());
  return std::move(*bytes);
}

std::string read_utf8_file(const fs::path& path) {
  std::string bytes = read_file(path);
  if (!text::is_valid_utf8(bytes))
    throw Error::format("{}: stream did not contain valid UTF-8", path.native());
  return bytes;
}

}  // namespace zarn::utils
