#pragma once
// The committed (HEAD) versions of changed files, all through one `git cat-file --batch` child. The calling
// thread blocks until git has ended; a writer thread of its own feeds git the requests meanwhile.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zarn::verify {

namespace fs = std::filesystem;

// Path -> its committed bytes. Paths without a committed version have no entry.
using HeadVersions = std::map<std::string, std::string>;

// Never fails: a path git cannot answer, or every path when git cannot start, gets no entry. Paths holding a
// line feed are not asked for.
HeadVersions read_head_versions(const fs::path& root, const std::vector<std::string>& paths);

}  // namespace zarn::verify
