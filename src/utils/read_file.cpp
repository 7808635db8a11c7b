#include "utils/read_file.hpp"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "base/error.hpp"
#include "base/text.hpp"

namespace zarn::utils {

std::string read_file(const fs::path& path) {
  std::error_code ec;
  if (fs::is_directory(path, ec)) throw Error::format("cannot read {}: Is a directory", path.native());
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error::format("cannot read {}: {}", path.native(), std::strerror(errno));
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) throw Error::format("cannot read {}: {}", path.native(), std::strerror(errno));
  return bytes;
}

std::string read_utf8_file(const fs::path& path) {
  std::string bytes = read_file(path);
  if (!text::is_valid_utf8(bytes))
    throw Error::format("{}: stream did not contain valid UTF-8", path.native());
  return bytes;
}

}  // namespace zarn::utils
