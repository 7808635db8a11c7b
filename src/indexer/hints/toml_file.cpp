#include "indexer/hints/toml_file.hpp"

#include "base/error.hpp"
#include "utils/read_file.hpp"

namespace zarn::indexer::hints::detail {

toml::table read_toml_file(const std::filesystem::path& file) {
  const std::string text = utils::read_utf8_file(file);
  try {
    return toml::parse(text, std::string_view(file.native()));
  } catch (const toml::parse_error& e) {
    throw Error::format("line {}, column {}: {}", e.source().begin.line, e.source().begin.column,
                        e.description());
  }
}

}  // namespace zarn::indexer::hints::detail
