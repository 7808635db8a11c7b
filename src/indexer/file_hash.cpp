#include "indexer/file_hash.hpp"

#include <fmt/core.h>

#include "base/error.hpp"
#include "base/hash.hpp"
#include "base/text.hpp"
#include "indexer/walk_tables.hpp"
#include "platform/fs.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr uint64_t kKibibyte = 1024;
constexpr uint64_t kLargestLimitKb = uint64_t{1} << 54;  // limit × 1024 still fits in 64 bits

}  // namespace

std::string hash_file(const fs::path& path) {
  return with_context(fmt::format("Cannot read {}", path.string()), [&] {
    std::optional<platform::FileInfo> info = platform::file_info(path);
    if (info && !info->is_regular()) throw Error("not a regular file");
    hash::Blake3 hasher;
    if (!platform::read_regular_file_blocks(path, [&](std::string_view block) { hasher.update(block); }))
      throw Error::format("cannot read {}: No such file or directory", path.native());
    return hasher.hex_digest();
  });
}

bool is_minified_asset(std::string_view path) {
  for (std::string_view suffix : MINIFIED_SUFFIXES) {
    if (text::ends_with_ignore_ascii_case(path, suffix)) return true;
  }
  return false;
}

std::optional<std::string> oversize_reason(const fs::path& path, uint64_t limit_kb) {
  if (limit_kb == 0 || limit_kb >= kLargestLimitKb) return std::nullopt;
  std::optional<platform::FileInfo> info = platform::file_info(path);
  if (!info || info->size <= limit_kb * kKibibyte) return std::nullopt;
  return fmt::format("{} KB > max_file_size_kb {}", info->size / kKibibyte, limit_kb);
}

}  // namespace zarn::indexer::incremental
