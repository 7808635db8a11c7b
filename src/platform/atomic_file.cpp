#include "platform/atomic_file.hpp"

#include <optional>

#include "platform/folder.hpp"

namespace zarn::platform {

void write_file_atomic(const fs::path& target, std::string_view content, mode_t mode) {
  std::optional<Folder> folder;
  with_context(fmt::format("cannot write {}", target.native()),
               [&] { folder.emplace(Folder::open(target.parent_path())); });
  folder->write_atomic(target.filename().native(), content, mode);
}

}  // namespace zarn::platform
