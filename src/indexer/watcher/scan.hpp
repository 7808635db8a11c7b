#pragma once
// Which folders of a tree carry a watch: everything but dependency trees, build output git does not track
// (`utils::BuildFolders`, as the workspace walk decides), hidden folders below the top, nested checkouts,
// links and the excluded folders. The watcher's start scans its root with it,
// and a folder that appears later is scanned the same way. Pure but for reading folders; any thread.

#include <filesystem>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "utils/walker/build_folders.hpp"

namespace zarn::indexer::watcher {

namespace fs = std::filesystem;

// The folder names that no scan enters, compared whole and case-sensitive.
inline constexpr std::string_view SKIP_DIR[] = {
    "env",         ".git",         "dist",         ".tox",          "venv",
    "Pods",        ".zarn",        ".next",        ".venv",         ".expo",
    ".turbo",      ".cache",       "vendor",       "__pycache__",   "DerivedData",
    ".nyc_output", "node_modules", "test-results", ".pytest_cache", "playwright-report",
};

bool is_skip_dir(std::string_view name);

// Calls `visit` with `start` first, then with the folders below it worth a watch, depth first, each before
// it is listed: a watch put on it there misses nothing made in it after the listing. The start itself is
// tested only against `excluded`: it is visited even when hidden, skip-listed or missing, and nothing is
// when it is excluded. Unreadable folders are visited but not entered. `start` lies inside `build`'s root.
// Never fails.
void visit_watch_dirs(const fs::path& start, std::span<const fs::path> excluded,
                      const utils::BuildFolders& build, const std::function<void(const fs::path&)>& visit);

// A folder that appeared later is not watched when it lies outside the root, or when a component of its
// path below the root is a `SKIP_DIR` name or, below the top level, begins with ".", or when `build` skips
// it.
bool is_skip_listed(const utils::BuildFolders& build, const fs::path& folder);

}  // namespace zarn::indexer::watcher
