#pragma once
// The per-session markers of the agent hooks: empty files under `<root>/.zarn/`, whose existence says that a
// hook already spoke about one thing in one session (a search, a file's skeleton, an edited file). They are
// written without locking and never read, rewritten or removed. Nothing here throws. Any thread.

#include <filesystem>
#include <string_view>

namespace zarn::main::hooks {

namespace fs = std::filesystem;

enum class HintFolder { Search, Read, Edit };

// `<root>/.zarn/search-hints`, `read-hints` or `edit-hints`.
fs::path hint_folder(const fs::path& root, HintFolder folder);

// `<folder>/<session>-<hash of subject>`, the session made safe as a file-name part.
fs::path hint_marker(const fs::path& root, HintFolder folder, std::string_view session,
                     std::string_view subject);

bool hint_marker_exists(const fs::path& marker);

// Creates the marker's folder and the empty marker of `root`'s `hint_marker`; failures are ignored. Nothing
// is written where zarn keeps no files (`utils::may_keep_zarn_files`): there the hint only comes again.
void write_hint_marker(const fs::path& root, const fs::path& marker);

}  // namespace zarn::main::hooks
