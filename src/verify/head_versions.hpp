#pragma once
// The committed (HEAD) versions of changed files, all through one `git cat-file --batch` child, and the
// symbols that a change removed: names the committed version defines and the working tree no longer does.
// The calling thread blocks until git has ended; a writer thread of its own feeds git the requests meanwhile.

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zarn::verify {

namespace fs = std::filesystem;

// Path -> the names of the nodes of its working-tree version.
using CurrentNames = std::map<std::string, std::set<std::string>>;
// Removed symbol -> the changed file it disappeared from; the first file in path order keeps a name.
using RemovedSymbols = std::map<std::string, std::string, std::less<>>;
// Path -> its committed bytes. Paths without a committed version have no entry.
using HeadVersions = std::map<std::string, std::string>;

// Never fails: a path git cannot answer, or every path when git cannot start, gets no entry. Paths holding a
// line feed are not asked for.
HeadVersions read_head_versions(const fs::path& root, const std::vector<std::string>& paths);

// The removed symbols of the files of `current`, from their committed versions, each parsed here. Names
// under 4 bytes are left out: too common to tell anything.
RemovedSymbols removed_symbols(const fs::path& root, const CurrentNames& current, const HeadVersions& head);

// Both steps for the files of `current` that are not untracked. Never fails.
RemovedSymbols git_cat_file_reader(const fs::path& root, const CurrentNames& current,
                                   const std::set<std::string>& untracked);

}  // namespace zarn::verify
