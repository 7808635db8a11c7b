#pragma once
// The files the hook installer keeps under `.zarn`, for its own files only. Any thread.

#include <filesystem>

namespace zarn::git::hook_installer::zarn_files {

namespace fs = std::filesystem;

// `.zarn/.gitattributes`, replacing what was there. Throws `Error`.
void write_gitattributes(const fs::path& repo_root);

// Creates `.zarn/.gitignore`, or adds the entries it lacks, keeping every line of the user's; nothing when
// git ignores `.zarn` itself. `.zarn` must exist. Throws `Error`.
void keep_gitignore(const fs::path& repo_root);

}  // namespace zarn::git::hook_installer::zarn_files
