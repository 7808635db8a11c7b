#include "main/hooks/hint_markers.hpp"

#include <string>
#include <system_error>

#include "base/error.hpp"
#include "main/hooks/hook_support.hpp"
#include "platform/fs.hpp"
#include "utils/paths.hpp"
#include "utils/zarn_dir.hpp"

namespace zarn::main::hooks {
namespace {

constexpr unsigned kMarkerMode = 0644;

}  // namespace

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

// A marker folder or marker that came with a clone as a link would have us create files wherever it points:
// then no marker is written, and the hint only comes again.
void write_hint_marker(const fs::path& root, const fs::path& marker) {
  if (!utils::may_keep_zarn_files(root)) return;
  try {
    utils::open_zarn_dir(root, platform::Create::yes, marker.parent_path().filename())
        .create_new(marker.filename().native(), kMarkerMode);
  } catch (const Error&) {
    // There already, refused, or not writable: nothing more to remember.
  }
}

}  // namespace zarn::main::hooks
