#include "utils/zarn_dir.hpp"

#include <fmt/core.h>

#include "platform/fs.hpp"

namespace zarn::utils {
namespace {

constexpr std::string_view kZarnDir = ".zarn";

}  // namespace

platform::Folder open_zarn_dir(const fs::path& root, platform::Create create, const fs::path& sub) {
  try {
    return platform::Folder::open_beneath(root, fs::path(kZarnDir) / sub, create);
  } catch (Error& e) {
    if (!e.message().starts_with("refusing ")) throw;
    // The refusal leads: many callers show only the outermost message.
    throw Error::format(
        "{}; zarn keeps its files only in a real .zarn folder inside the repository, so remove "
        "it and run `zarn-core init` again",
        e.message());
  }
}

platform::Folder open_folder_of(const fs::path& file, platform::Create create) {
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (folder.filename() == kZarnDir) return open_zarn_dir(folder.parent_path(), create);
  return platform::Folder::open_beneath(folder.parent_path(), folder.filename(), create);
}

fs::path zarn_file(const fs::path& root, std::string_view name) {
  const std::optional<platform::FileInfo> folder =
      platform::file_info(root / kZarnDir, platform::Links::no_follow);
  if (folder && folder->type == platform::FileType::symlink) open_zarn_dir(root, platform::Create::no);
  return root / kZarnDir / name;
}

void write_zarn_file(const fs::path& root, std::string_view name, std::string_view content, mode_t mode) {
  open_zarn_dir(root, platform::Create::yes).write_atomic(name, content, mode);
}

}  // namespace zarn::utils
