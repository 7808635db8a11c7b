#include "indexer/zarn_files.hpp"

#include "base/json.hpp"
#include "utils/zarn_dir.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr mode_t kFileMode = 0644;

}  // namespace

void write_zarn_file(const fs::path& root, std::string_view name, const Json& content) {
  std::string text = json::pretty(content);
  if (text.ends_with('\n')) text.pop_back();
  utils::write_zarn_file(root, name, text, kFileMode);
}

}  // namespace zarn::indexer::incremental
