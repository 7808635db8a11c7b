#include "main/hooks/hint_markers.hpp"

#include <fstream>
#include <string>
#include <system_error>

#include "main/hooks/hook_support.hpp"

namespace zarn::main::hooks {

fs::path hint_folder(const fs::path& root, HintFolder folder) {
  const char* name = folder == HintFolder::Search ? "search-hints"
                     : folder == HintFolder::Read ? "read-hints"
                                                  : "edit-hints";
  return root / ".zarn" / name;
}

fs::path hint_marker(const fs::path& root, HintFolder folder, std::string_view session,
                     std::string_view subject) {
  return hint_folder(root, folder) / (sanitize_session_id(session) + "-" + fnv1a_name_hash(subject));
}

bool hint_marker_exists(const fs::path& marker) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(marker, ec));
}

void write_hint_marker(const fs::path& marker) {
  std::error_code ec;
  fs::create_directories(marker.parent_path(), ec);
  std::ofstream{marker, std::ios::binary | std::ios::app};
}

}  // namespace zarn::main::hooks
