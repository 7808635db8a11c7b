#include "mcp/pipeline/notes_read.hpp"

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "indexer/zarn_files.hpp"
#include "platform/fs.hpp"

namespace zarn::mcp::pipeline {

std::optional<Json> read_zarn_object(const std::filesystem::path& root, std::string_view name) {
  std::optional<std::string> content;
  try {
    content = platform::read_regular_file(root / indexer::incremental::kZarnFolder / name);
  } catch (const Error&) {
    return std::nullopt;  // unreadable: nothing to report
  }
  if (!content || !text::is_valid_utf8(*content)) return std::nullopt;
  std::optional<Json> value = json::try_parse(*content);
  if (!value || !value->is_object()) return std::nullopt;
  return value;
}

}  // namespace zarn::mcp::pipeline
