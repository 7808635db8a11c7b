#pragma once
// The imports side of the completion check: which files may still import names a change removed, and which
// of their imports are now broken. One task's thread; parsing fans out over a few threads of its own.

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "verify/changed_sources.hpp"
#include "verify/report.hpp"

namespace zarn::verify {

namespace fs = std::filesystem;

// Files below the root, outside `exclude`, whose text holds a changed file's stem and one of the names
// removed from it: the importers the index has forgotten once a sync dropped the edges into a removed
// symbol. The walk skips tool and dependency folders, follows no links and reads at most 5000 files of at
// most 2,000,000 bytes. Path order.
std::vector<std::string> find_files_naming_removed(const fs::path& root,
                                                   const std::vector<ChangedSource>& sources,
                                                   const std::set<std::string>& exclude);

// Each import of each candidate that names, from a changed file, something that was a node there at HEAD
// and no longer stands in its code. Candidates that fail to parse give nothing. In candidate order.
std::vector<BrokenImport> find_broken_imports(const fs::path& root,
                                              const std::vector<std::string>& candidates,
                                              std::vector<ChangedSource>& sources);

// The final path component without its last extension; ".env" and ".." are their own stems.
std::string_view file_stem(std::string_view path);

}  // namespace zarn::verify
