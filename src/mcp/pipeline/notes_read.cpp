#include "mcp/pipeline/notes_read.hpp"

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "indexer/zarn_files.hpp"
#include "platform/fs.hpp"

namespace zarn::mcp::pipeline {

std::optional<Json> read_zarn_object(const std::filesystem::path& root, std::string_view name) {
  const std::filesystem::path path = root / indexer::incremental::kZarnFolder / name;
  std::optional<std::string> content;
  try {
    // Only a regular file: a device under the name, such as a link to /dev/zero, would never end.
    const std::optional<platform::FileInfo> info = platform::file_info(path);
    if (!info || !info->is_regular()) return std::nullopt;
    content = platform::read_file(path);
  } catch (const Error&) {
    return std::nullopt;  // unreadable: nothing to report
  }
  if (!content || !text::is_valid_utf8(*content)) return std::nullopt;
  std::optional<Json> value = json::try_parse(*content);
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

}  // namespace zarn::mcp::pipeline
