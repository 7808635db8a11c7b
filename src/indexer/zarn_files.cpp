#include "indexer/zarn_files.hpp"

#include <fmt/core.h>

#include "base/error.hpp"
#include "base/json.hpp"
#include "platform/atomic_file.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr mode_t kFileMode = 0644;

}  // namespace

void write_zarn_file(const fs::path& root, std::string_view name, const Json& content) {
  const fs::path folder = root / kZarnFolder;
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) throw Error(ec.message()).context(fmt::format("Cannot create {}", folder.string()));
  std::string text = json::pretty(content);
  if (text.ends_with('\n')) text.pop_back();
  platform::write_file_atomic(folder / name, text, kFileMode);
}

}  // namespace zarn::indexer::incremental
